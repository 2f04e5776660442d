/*
 * Reads pictures from one screen source on the thread "video-capture" and queues them, each
 * stamped by the recording clock it shares with the sound input, for the encoder to pop. open()
 * fixes the source, its even input size and the recorded region; initFilter() may then add an
 * FFmpeg filter graph; start() runs run(), which turns every picture into one contiguous 4:2:0
 * buffer of the input size, cuts the region out of it when needed and pushes it into the frame
 * queue. sourceLock keeps breakOffRead() and sourceKind() from reaching a source close() is
 * letting go, and endLock with endChanged tells waitLoopEnded() that the loop has returned. The
 * destructor requests a stop and joins, so the loop never outlives its state.
 */
#include "engine/RawVideoCapture.h"

#include "base/RunLog.h"
#include "engine/Locked.h"
#include "engine/RecordingClock.h"
#include "engine/FfmpegError.h"
#include "engine/FfmpegPtr.h"
#include "engine/FramePool.h"
#include "engine/ScreenScaling.h"
#include "engine/ScreenSource.h"
#include "engine/RegionClamp.h"
#include "engine/VideoFrameQueue.h"
#include "platform/CaptureDevices.h"
#include "platform/Clock.h"

extern "C" {
#include <mutex>
#include <condition_variable>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tavrisk {
namespace {

// Consecutive EIO reads before the off-screen warning is logged; any good read sets the count back
// to zero, so the warning needs six failures in a row.
constexpr int kEioReadsBeforeWarning = 6;


}  // namespace

// The state of one capture: written by open() and initFilter() before start(), then read by the
// loop on its own thread.
struct RawVideoCapture::Impl {
    std::unique_ptr<ScreenSource> source;
    // Held while the source is let go and while another thread breaks off
    // its read, so that one never reaches a source already gone.
    std::mutex sourceLock;
    // The loop has returned (or never ran): nothing reads the source.
    std::mutex endLock;
    std::condition_variable endChanged;
    // Set under endLock only when run() reaches its end; waitLoopEnded() waits for it.
    bool loopEnded = false;
    ScreenPictureFormat sourceFormat;
    // The source's size rounded down to even, so the 4:2:0 chroma planes are exactly half as wide
    // and high.
    int inputWidth = 0;
    int inputHeight = 0;
    VideoFrameQueue queue;
    int frameRate = 0;
    // In input pixels when the source grabs the whole screen; when it grabs the region alone, x
    // and y keep the region's place on screen instead.
    CaptureRegion region;
    // The region is the whole input, so pictures are queued without cutting.
    bool wholeFrame = false;
    bool sourceCoversRegion = false;
    // True only after buildFilter() has configured a graph; the loop then sends every picture
    // through it.
    bool filterActive = false;
    FilterGraphPtr filterGraph;
    AVFilterContext* filterIn = nullptr;   // owned by filterGraph
    AVFilterContext* filterOut = nullptr;  // owned by filterGraph
    // Shared with the sound input; replaced only before the loop runs.
    Locked<std::shared_ptr<RecordingClock>> clock{std::make_shared<RecordingClock>()};
    bool ran = false;

    // The graph goes first; the source is reset under sourceLock so that breakOffRead() finds
    // either a live source or null. open() calls this too, so a second open() drops the first
    // source.
    void close() {
        filterGraph.reset();
        filterIn = filterOut = nullptr;
        filterActive = false;
        std::lock_guard<std::mutex> guard(sourceLock);
        source.reset();
    }
    int buildFilter(const QString& description);
    std::int64_t nextTimestamp(std::optional<std::int64_t> takenAtNs);
};

// Builds buffer source "in" -> the description -> buffersink "out", the ends described by the
// source's format and the even input size; the graph is kept only when parsing and configuration
// both succeed, and each failure is logged and gives -1.
int RawVideoCapture::Impl::buildFilter(const QString& description) {
    FilterGraphPtr graph(avfilter_graph_alloc());
    const AVRational timeBase = sourceFormat.timeBase;
    const AVRational aspect = sourceFormat.aspect;
    // With an input of 1920x1080 this gives "video_size=1920x1080:pix_fmt=" followed by the pixel
    // format's enum value as an integer, then the source's time base and pixel aspect as num/den
    // pairs.
    const QByteArray sourceArgs = QString("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                                      .arg(inputWidth).arg(inputHeight).arg(int(sourceFormat.pixelFormat))
                                      .arg(timeBase.num).arg(timeBase.den).arg(aspect.num).arg(aspect.den)
                                      .toUtf8();
    // A failed graph allocation takes the same error path as a failed filter, as ENOMEM.
    const int source = graph ? avfilter_graph_create_filter(&filterIn, avfilter_get_by_name("buffer"), "in",
                                                            sourceArgs.constData(), nullptr, graph.get())
                             : AVERROR(ENOMEM);
    if (source < 0) {
        logLine(kErr, "couldn't create src filter", ffmpegError(source));
        return -1;
    }
    // The list ends with AV_PIX_FMT_NONE; the sink takes only YUV420P, so the graph must convert
    // to it when it is configured.
    const AVPixelFormat accepted[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    int sink = avfilter_graph_create_filter(&filterOut, avfilter_get_by_name("buffersink"), "out", nullptr,
                                            nullptr, graph.get());
    if (sink >= 0)
        sink = av_opt_set_int_list(filterOut, "pix_fmts", accepted, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (sink < 0) {
        logLine(kErr, "couldn't create sink filter", ffmpegError(sink));
        return -1;
    }
    // The labels "in" and "out" in the description attach to the buffer source's output and the
    // sink's input through these two lists.
    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) {
        logLine(kErr, "filter parse failed", ffmpegError(AVERROR(ENOMEM)));
        return -1;
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = filterIn;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = filterOut;
    // avfilter_graph_parse_ptr takes both lists and leaves in them whatever it did not link, so
    // they are released here and their remains owned again after the call.
    AVFilterInOut* openInputs = inputs.release();
    AVFilterInOut* openOutputs = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(graph.get(), description.toUtf8().constData(), &openInputs,
                                                &openOutputs, nullptr);
    // Frees what the parse left, on success and on failure alike.
    FilterInOutPtr leftInputs(openInputs), leftOutputs(openOutputs);
    if (parsed < 0) {
        logLine(kErr, "filter parse failed", ffmpegError(parsed));
        return -1;
    }
    const int configured = avfilter_graph_config(graph.get(), nullptr);
    if (configured < 0) {
        logLine(kErr, "filter config failed", ffmpegError(configured));
        return -1;
    }
    filterGraph = std::move(graph);
    filterActive = true;
    return 0;
}

// A picture that already is one contiguous 4:2:0 buffer of the queue's size
// (a source's own conversion) is queued as it is; null for any other.
static std::shared_ptr<std::uint8_t> contiguousPlanar420(const AVFrame* picture, int width, int height) {
    // For 1280x720: luma is 921600 bytes, U must start 921600 bytes after Y and V 230400 after U,
    // each row without padding, in a buffer of at least 1382400 bytes.
    const std::size_t luma = std::size_t(width) * height;
    const bool contiguous = picture->format == AV_PIX_FMT_YUV420P && picture->width == width &&
                            picture->height == height && picture->buf[0] && !picture->buf[1] &&
                            picture->data[0] == picture->buf[0]->data && picture->buf[0]->size >= luma * 3 / 2 &&
                            picture->linesize[0] == width && picture->linesize[1] == width / 2 &&
                            picture->linesize[2] == width / 2 && picture->data[1] == picture->data[0] + luma &&
                            picture->data[2] == picture->data[1] + luma / 4;
    // A new reference to the source's buffer: the queue shares the picture without a copy, and the
    // deleter drops the reference when the last owner lets go.
    AVBufferRef* ref = contiguous ? av_buffer_ref(picture->buf[0]) : nullptr;
    if (!ref)
        return nullptr;
    return std::shared_ptr<std::uint8_t>(ref->data, [ref](std::uint8_t*) mutable { av_buffer_unref(&ref); });
}

// The recording-clock time of a picture: when the source took it from the
// screen if it says so, else now.
std::int64_t RawVideoCapture::Impl::nextTimestamp(std::optional<std::int64_t> takenAtNs) {
    const std::int64_t now = steadyNowNs();
    // A time the source reports as later than now is cut back to now, so no stamp lies ahead of
    // the moment it is read.
    const std::int64_t taken = takenAtNs ? std::min(*takenAtNs, now) : now;
    // The clock is copied out under its lock, so setClock() can replace it while this call still
    // reads the old one.
    const std::shared_ptr<RecordingClock> shared = clock.with([](const auto& c) { return c; });
    return shared->read(taken).ms;
}

RawVideoCapture::RawVideoCapture() : impl_(std::make_unique<Impl>()) {}

// Whatever run() did not release (it never ran) goes with impl_.
// The last owner of an input nobody stopped ends its loop rather than wait
// for ever on it.
RawVideoCapture::~RawVideoCapture() {
    requestStop();
    join();
}

// The thread body holds no owner of this worker: the last owner's release
// joins it and never runs on the thread it joins.
void RawVideoCapture::start() {
    runThread_.start("video-capture", [this] { run(); });
}

bool RawVideoCapture::started() const {
    return runThread_.started();
}

// True once the loop has ended or no thread is started; false when limit passes first. The
// predicate is checked before waiting, so an end that came earlier is not missed.
bool RawVideoCapture::waitLoopEnded(std::chrono::milliseconds limit) {
    Impl& d = *impl_;
    std::unique_lock<std::mutex> guard(d.endLock);
    return d.endChanged.wait_for(guard, limit, [&] { return d.loopEnded || !runThread_.started(); });
}

// Under sourceLock, so it never reaches a source that close() is resetting; after close() it does
// nothing.
void RawVideoCapture::breakOffRead() {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> guard(d.sourceLock);
    if (d.source)
        d.source->breakOff();
}

void RawVideoCapture::join() {
    runThread_.join();
}

int RawVideoCapture::open(const QByteArray& formatName, const QByteArray& deviceName, int width, int height,
                          int x, int y, int frameRate) {
    Impl& d = *impl_;
    d.close();
    d.source = openScreenSource(formatName, deviceName, {width, height, x, y}, frameRate);
    if (!d.source)
        return -1;
    d.sourceFormat = d.source->format();
    // An odd size is rounded down: 1365x767 becomes 1364x766.
    d.inputWidth = d.sourceFormat.width & ~1;
    d.inputHeight = d.sourceFormat.height & ~1;
    // A source that grabs the region alone hands over pictures of the
    // region's size; the region's place on screen is still what was asked.
    const CaptureRegion wanted = d.source->coversRegionOnly() ? CaptureRegion{d.inputWidth, d.inputHeight, 0, 0}
                                                              : CaptureRegion{width, height, x, y};
    d.region = clampRegion(wanted, d.inputWidth, d.inputHeight);
    if (d.source->coversRegionOnly()) {
        d.region.x = std::max(x & ~1, 0);
        d.region.y = std::max(y & ~1, 0);
    }
    d.sourceCoversRegion = d.source->coversRegionOnly();
    d.frameRate = frameRate;
    // Decides whether run() cuts pictures at all.
    d.wholeFrame = d.region.width == d.inputWidth && d.region.height == d.inputHeight;
    // The input as this system knows it, not the program's own name for it.
    const CaptureInput real = resolveCaptureInput(formatName, deviceName);
    logLine(kInfo, "设备类型: ", real.format, " 设备名: ", real.device);
    logLine(kInfoUpper, "AVCodecContext的宽: ", d.inputWidth, " 高: ", d.inputHeight, " 格式: ",
            int(d.sourceFormat.pixelFormat));
    logLine(kInfo, "录屏的宽: ", d.region.width, " 高: ", d.region.height, " x的坐标: ", d.region.x,
            " y的坐标: ", d.region.y);
    // The time of the last picture starts at open(), not at an earlier run.
    lastFrameTime_ = steadyNowNs();
    return 0;
}

int RawVideoCapture::initFilter(const QString& description) {
    // Without an opened source there is no format to build the graph from, so initFilter() must
    // follow open(); an empty description builds nothing and also gives -1.
    if (description.isEmpty() || !impl_->source)
        return -1;
    return impl_->buildFilter(description);
}

void RawVideoCapture::setClock(std::shared_ptr<RecordingClock> clock) {
    *impl_->clock.lock() = std::move(clock);
}

void RawVideoCapture::resume() {
    // The time of the last picture restarts at the resume, before the pause is lifted.
    lastFrameTime_ = steadyNowNs();
    paused_ = false;
}

VideoFrameView RawVideoCapture::pop(std::int64_t targetMs) { return impl_->queue.pop(targetMs); }
bool RawVideoCapture::hasFrameAfter(std::int64_t targetMs) const { return impl_->queue.hasFrameAfter(targetMs); }
std::optional<std::int64_t> RawVideoCapture::oldestFrameStamp() const { return impl_->queue.oldestStamp(); }
void RawVideoCapture::setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) { impl_->queue.setWakeup(std::move(wakeup)); }
void RawVideoCapture::clearFrames() { impl_->queue.clear(); }
int RawVideoCapture::frameRate() const { return impl_->frameRate; }
int RawVideoCapture::regionWidth() const { return impl_->region.width; }
int RawVideoCapture::regionHeight() const { return impl_->region.height; }
int RawVideoCapture::regionX() const { return impl_->region.x; }
int RawVideoCapture::regionY() const { return impl_->region.y; }
int RawVideoCapture::inputWidth() const { return impl_->inputWidth; }
int RawVideoCapture::inputHeight() const { return impl_->inputHeight; }
bool RawVideoCapture::wholeFrame() const { return impl_->wholeFrame; }
// A source that grabs the region alone hands over pictures in which the region starts at 0,0;
// otherwise the region lies where it was clamped.
CaptureRegion RawVideoCapture::filteredRegion() const {
    const CaptureRegion& r = impl_->region;
    return impl_->sourceCoversRegion ? CaptureRegion{r.width, r.height, 0, 0} : r;
}
std::size_t RawVideoCapture::queuedFrames() const { return impl_->queue.size(); }
VideoQueueStats RawVideoCapture::queueStats() const { return impl_->queue.stats(); }

QByteArray RawVideoCapture::sourceKind() const {
    // Locked so that close() cannot free the source during the call; empty once it is closed.
    std::lock_guard<std::mutex> guard(impl_->sourceLock);
    return impl_->source ? impl_->source->kind() : QByteArray();
}

namespace {

// The capture loop's working state: scalers and frames of one run.
class VideoCaptureLoop {
public:
    // Each pooled buffer holds one whole 4:2:0 picture of the input size: 3110400 bytes for
    // 1920x1080.
    VideoCaptureLoop(int width, int height)
        : width_(width), height_(height),
          wholePool_(std::size_t(width) * height * 3 / 2) {}

    // Both frames must exist; run() closes the input and returns when either allocation fails.
    bool prepare() {
        decoded_.reset(av_frame_alloc());
        filtered_.reset(av_frame_alloc());
        return decoded_ && filtered_;
    }
    AVFrame* decoded() { return decoded_.get(); }
    AVFrame* filtered() { return filtered_.get(); }

    // The whole picture as one contiguous 4:2:0 buffer, or null.
    std::shared_ptr<std::uint8_t> toContiguous(const AVFrame* picture, bool fromFilter) {
        // Decoded and filtered pictures keep separate cached scalers; sws_getCachedContext returns
        // the passed context when the parameters match and otherwise frees it and makes a new one,
        // hence the release.
        SwsPtr& scaler = fromFilter ? filterScaler_ : decoderScaler_;
        scaler.reset(sws_getCachedContext(scaler.release(), picture->width, picture->height,
                                          AVPixelFormat(picture->format), width_, height_, AV_PIX_FMT_YUV420P,
                                          kScreenScaleFlags, nullptr, nullptr, nullptr));
        const std::size_t lumaSize = std::size_t(width_) * height_;
        std::shared_ptr<std::uint8_t> buffer = wholePool_.get();
        // A missing scaler or an empty pool loses this picture only; the caller queues nothing for
        // it.
        if (!scaler || !buffer)
            return nullptr;
        // Scale straight into the queue buffer: the planes lie back to back.
        std::uint8_t* planes[4] = {buffer.get(), buffer.get() + lumaSize, buffer.get() + lumaSize * 5 / 4,
                                   nullptr};
        // Chroma rows are half the width; the fourth plane is unused.
        const int strides[4] = {width_, width_ / 2, width_ / 2, 0};
        sws_scale(scaler.get(), picture->data, picture->linesize, 0, std::min(picture->height, height_),
                  planes, strides);
        return buffer;
    }

private:
    int width_;
    int height_;
    FramePtr decoded_;
    FramePtr filtered_;
    SwsPtr decoderScaler_;
    SwsPtr filterScaler_;
    FramePool wholePool_;
};

// Copies the region's luma rows, then its U and V rows at half resolution. Whole 1920x1080, region
// 640x480 at 100,50: luma row r comes from (50+r)*1920+100; U rows come from
// 2073600+(25+r)*960+50, 320 bytes each for 240 rows, landing at 307200; V lands at 384000.
void cutRegion(const std::uint8_t* whole, int wholeWidth, int wholeHeight, const CaptureRegion& r,
               std::uint8_t* out) {
    for (int row = 0; row < r.height; ++row)
        std::memcpy(out + std::size_t(row) * r.width, whole + std::size_t(r.y + row) * wholeWidth + r.x,
                    r.width);
    const std::size_t wholeLuma = std::size_t(wholeWidth) * wholeHeight;
    const std::size_t regionLuma = std::size_t(r.width) * r.height;
    for (int plane = 0; plane < 2; ++plane) {
        // plane * wholeLuma / 4 moves from the U plane to the V plane, which follows it.
        const std::uint8_t* source = whole + wholeLuma + plane * wholeLuma / 4;
        std::uint8_t* target = out + regionLuma + plane * regionLuma / 4;
        for (int row = 0; row < r.height / 2; ++row)
            std::memcpy(target + std::size_t(row) * (r.width / 2),
                        source + std::size_t(r.y / 2 + row) * (wholeWidth / 2) + r.x / 2, r.width / 2);
    }
}

}  // namespace

void RawVideoCapture::run() {
    Impl& d = *impl_;
    // Set as the loop starts, before any early return.
    d.ran = true;
    if (!d.source) {
        d.close();
        return;
    }
    VideoCaptureLoop loop(d.inputWidth, d.inputHeight);
    if (!loop.prepare()) {
        d.close();
        return;
    }
    // Asks the source for ready 4:2:0 pictures only when handlePicture() could queue them as they
    // are: no filter and the whole frame.
    d.source->setPlanar420Wanted(!d.filterActive && d.wholeFrame);
    lastFrameTime_ = steadyNowNs();
    int eioCount = 0;
    // Sizes of a whole and of a cut picture; 640x480 gives 460800.
    const std::size_t wholeSize = std::size_t(d.inputWidth) * d.inputHeight * 3 / 2;
    const std::size_t regionSize = std::size_t(d.region.width) * d.region.height * 3 / 2;

    FramePool regionPool(regionSize);
    // Queued pictures are never written again, so an unchanged screen queues
    // the last one once more instead of a copy.
    QueuedFrame lastQueued;
    // Every queued picture refreshes the last-frame time and is kept, shared and unchanged, for
    // repeatLast().
    auto queue = [&](std::int64_t timestamp, QueuedFrame frame) {
        lastFrameTime_ = steadyNowNs();
        lastQueued = frame;
        d.queue.push(timestamp, std::move(frame));
    };
    // Before the first picture there is nothing to repeat; the last-frame time is refreshed all
    // the same.
    auto repeatLast = [&](std::int64_t timestamp) {
        if (lastQueued.data)
            queue(timestamp, lastQueued);
        else
            lastFrameTime_ = steadyNowNs();
    };
    // Converts to the input size; a whole frame is queued as it is, otherwise the region is cut
    // into a pooled buffer, and an empty pool drops the picture with a log line.
    auto queueFrame = [&](std::int64_t timestamp, const AVFrame* picture, bool fromFilter) {
        std::shared_ptr<std::uint8_t> whole = loop.toContiguous(picture, fromFilter);
        if (!whole)
            return;
        if (d.wholeFrame) {
            queue(timestamp, {std::move(whole), int(wholeSize)});
            return;
        }
        std::shared_ptr<std::uint8_t> cut = regionPool.get();
        if (!cut) {
            logLine(kErr, "av_malloc err when cut");
            return;
        }
        cutRegion(whole.get(), d.inputWidth, d.inputHeight, d.region, cut.get());
        queue(timestamp, {std::move(cut), int(regionSize)});
    };

    // Three paths: a ready contiguous picture is shared with no copy; without a filter the picture
    // is converted (and cut); with a filter it goes through the graph first.
    auto handlePicture = [&](std::int64_t timestamp) {
        AVFrame* picture = loop.decoded();
        if (!d.filterActive && d.wholeFrame) {
            if (std::shared_ptr<std::uint8_t> ready = contiguousPlanar420(picture, d.inputWidth, d.inputHeight)) {
                queue(timestamp, {std::move(ready), int(wholeSize)});
                return;
            }
        }
        if (!d.filterActive) {
            queueFrame(timestamp, picture, false);
            return;
        }
        // KEEP_REF leaves the decoded frame's reference here, so run() can still unref it after
        // this returns.
        picture->pts = picture->best_effort_timestamp;
        const int added = av_buffersrc_add_frame_flags(d.filterIn, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (added < 0) {
            logLine(kErr, "filter failed to add frame when read video", ffmpegError(added));
            return;
        }
        // One output is taken per input; when the graph holds its frame back the call fails, and
        // this picture is logged and dropped.
        const int taken = av_buffersink_get_frame(d.filterOut, loop.filtered());
        if (taken < 0) {
            logLine(kErr, "filter failed to get frame when read video", ffmpegError(taken));
            return;
        }
        queueFrame(timestamp, loop.filtered(), true);
        // Unref so the filtered frame can take the next output.
        av_frame_unref(loop.filtered());
    };

    while (!stopRequested_) {
        // Flag changes wake this wait, so a pause holds the loop without polling and a stop ends
        // it.
        flagsChanged_->waitUntil([this] { return !paused_ || stopRequested_; });
        if (stopRequested_)
            break;
        const int read = d.source->read(loop.decoded());
        // kUnchanged means the screen did not change: the last picture is queued again at the new
        // stamp, the same as for a new picture.
        if (read == 0 || read == ScreenSource::kUnchanged) {
            eioCount = 0;
            // Clears the off-screen state and logs its end once per return.
            if (areaOffScreen_.exchange(false))
                logLine(kInfo, "the recorded area is on the screen again");
            const std::int64_t timestamp = d.nextTimestamp(d.source->takenAtNs());
            if (read == 0) {
                handlePicture(timestamp);
                // Frees the decoded picture before the next read refills the frame.
                av_frame_unref(loop.decoded());
            } else {
                repeatLast(timestamp);
            }
            continue;
        }
        if (read == AVERROR(EIO)) {
            // Part of the area has left the screen (a monitor switched off,
            // the layout changed).  The last picture stands in for it at the
            // frame rate, so the recording and its sound go on; the session
            // tells the user and the report keeps the interval.
            if (++eioCount >= kEioReadsBeforeWarning && !areaOffScreen_.exchange(true))
                logLine(kWarning, "the recorded area is off the screen: its last picture is repeated");
            // Each failed read still yields a picture, so the time line has no gap while the area
            // is off the screen.
            repeatLast(d.nextTimestamp(d.source->takenAtNs()));
        } else if (read == AVERROR(ENOMEM)) {
            // The picture is lost, not late: the recording must say so.
            if (readsShortOfMemory_++ == 0)
                logLine(kError, "a screen picture could not be read: out of memory");
        } else if (read != AVERROR(EAGAIN)) {
            // EAGAIN passes silently; any other code is logged at every failure. Every failure,
            // EIO and ENOMEM included, then waits up to 5 ms.
            logLine(kNotice, "read video stream failed, code: ", read, ffmpegError(read));
        }
        // A failing device must not spin the thread; a stop ends the pause.
        flagsChanged_->waitFor(std::chrono::milliseconds(5), [this] { return bool(stopRequested_); });
    }
    // The source is released before loopEnded is set, so a thread that sees the loop ended also
    // finds it closed.
    d.close();
    {
        std::lock_guard<std::mutex> guard(d.endLock);
        d.loopEnded = true;
    }
    // Notified after the lock is released; waiters recheck loopEnded under the lock.
    d.endChanged.notify_all();
}

}  // namespace tavrisk
