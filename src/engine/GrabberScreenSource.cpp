#include "engine/GrabberScreenSource.h"

#include "base/RunLog.h"
#include "engine/FramePool.h"
#include "platform/Clock.h"

#include <thread>

namespace tavrisk {

namespace {

// Named after how the rows reach us: shared memory, or copies through the
// connection where the display has no MIT-SHM.
QByteArray kindOf(const ScreenGrabber& grabber) { return grabber.sharesMemory() ? "x11shm" : "x11image"; }
const char* transportOf(const ScreenGrabber& grabber) {
    return grabber.sharesMemory() ? "shared memory" : "copied rows";
}

void keepPixels(void*, std::uint8_t*) {}

}  // namespace

std::unique_ptr<GrabberScreenSource> GrabberScreenSource::open(const QByteArray& displayName,
                                                               const CaptureRegion& region, int frameRate) {
    QByteArray whyNot;
    std::unique_ptr<ScreenGrabber> grabber = openScreenGrabber(displayName, &whyNot);
    CaptureRegion area;
    if (grabber) {
        area = clampRegion(region, grabber->screenWidth() & ~1, grabber->screenHeight() & ~1);
        if (area.width <= 0 || area.height <= 0) {
            whyNot = "the region is empty";
            grabber.reset();
        } else if (!grabber->selectArea(area, &whyNot)) {
            grabber.reset();
        }
    }
    if (!grabber) {
        logLine(kInfo, "screen input: x11grab, because ", whyNot);
        return nullptr;
    }
    logLine(kInfo, "screen input: ", kindOf(*grabber), " (", transportOf(*grabber), ", changed rows only)");
    std::unique_ptr<GrabberScreenSource> source(
        new GrabberScreenSource(std::move(grabber), area, frameRate > 0 ? frameRate : 30));
    GrabberScreenSource* primed = source.get();
    source->priming_ = WorkerThread("screen-prime", [primed] { primed->prime(); });
    if (!source->priming_.running())
        primed->prime();  // no thread to spare: the same work, only not overlapped
    return source;
}

// The whole picture is grabbed and converted while the recording opens (as
// FFmpeg's input reads its first pictures then), so that the first frame of
// the capture costs no more than any other and is stamped when it starts.
// The first grab and conversion of a full screen take some 80 ms (the shared
// segment attached, the converter's tables built, its buffers touched): on
// their own thread they overlap the opening of the sound and the encoders
// instead of delaying the first frame by that much.
void GrabberScreenSource::prime() {
    if (grabber_->grab(&primed_) == GrabResult::Changed)
        converter_.convert(primed_.pixels, primed_.stride, primed_.changed);
    else
        primed_ = GrabbedPicture{};
}

GrabberScreenSource::GrabberScreenSource(std::unique_ptr<ScreenGrabber> grabber, const CaptureRegion& area,
                                         int frameRate)
    : grabber_(std::move(grabber)), area_(area), converter_(area.width, area.height),
      frameInterval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
                     frameRate),
      frameTime_(std::chrono::steady_clock::now()) {}

QByteArray GrabberScreenSource::kind() const { return kindOf(*grabber_); }

ScreenPictureFormat GrabberScreenSource::format() const {
    ScreenPictureFormat f;
    f.width = area_.width;
    f.height = area_.height;
    f.pixelFormat = AV_PIX_FMT_BGR0;
    f.timeBase = {1, 1000000};
    return f;
}

// Each frame has its time, one interval after the last; a source that fell
// behind by more than a frame (a pause, a slow display) starts afresh from
// now instead of grabbing the missed frames in a burst.
void GrabberScreenSource::waitForFrameTime() {
    frameTime_ += frameInterval_;
    const auto now = std::chrono::steady_clock::now();
    if (frameTime_ > now)
        std::this_thread::sleep_until(frameTime_);
    else if (now - frameTime_ > frameInterval_)
        frameTime_ = now;
}

int GrabberScreenSource::read(AVFrame* picture) {
    priming_.join();
    waitForFrameTime();
    // What the server hands over is the screen of this instant, however long
    // the copy and the conversion then take.
    takenAtNs_ = steadyNowNs();
    GrabbedPicture grabbed;
    GrabResult grab = grabber_->grab(&grabbed);
    if (primed_.pixels) {
        // The first frame hands over the picture grabbed at opening, with
        // whatever changed since.
        if (grab == GrabResult::Unchanged) {
            grabbed = primed_;
            grabbed.changed.clear();
            grab = GrabResult::Changed;
        }
        if (grab == GrabResult::Changed)
            primed_ = GrabbedPicture{};
    }
    switch (grab) {
    case GrabResult::Unchanged:
        return kUnchanged;
    case GrabResult::Refused:
        return AVERROR(EIO);
    case GrabResult::Lost:
        // As FFmpeg's screen input: no picture, no complaint per frame; the
        // stall watchdog sees the input stand still.
        return AVERROR(EAGAIN);
    case GrabResult::Changed:
        break;
    }
    const std::int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    picture->pts = picture->best_effort_timestamp = nowUs;
    return planarWanted_ ? handOverPlanar(grabbed, picture) : handOverPixels(grabbed, picture);
}

// The grabbed picture itself, read-only: a filter that draws on it draws on
// a copy.  It stays valid until the next read.
int GrabberScreenSource::handOverPixels(const GrabbedPicture& grabbed, AVFrame* picture) const {
    picture->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(grabbed.pixels),
                                       std::size_t(grabbed.stride) * grabbed.height, keepPixels, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0])
        return AVERROR(ENOMEM);
    picture->data[0] = picture->buf[0]->data;
    picture->linesize[0] = grabbed.stride;
    picture->format = AV_PIX_FMT_BGR0;
    picture->width = grabbed.width;
    picture->height = grabbed.height;
    return 0;
}

// One contiguous 4:2:0 buffer, which the capture loop queues as it is.
int GrabberScreenSource::handOverPlanar(const GrabbedPicture& grabbed, AVFrame* picture) {
    std::shared_ptr<std::uint8_t> converted = converter_.convert(grabbed.pixels, grabbed.stride, grabbed.changed);
    if (!converted)
        return AVERROR(ENOMEM);
    picture->buf[0] = shareAsBuffer(converted, converted.get(), converter_.pictureSize());
    if (!picture->buf[0])
        return AVERROR(ENOMEM);
    const std::size_t luma = std::size_t(grabbed.width) * grabbed.height;
    picture->data[0] = picture->buf[0]->data;
    picture->data[1] = picture->data[0] + luma;
    picture->data[2] = picture->data[1] + luma / 4;
    picture->linesize[0] = grabbed.width;
    picture->linesize[1] = picture->linesize[2] = grabbed.width / 2;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = grabbed.width;
    picture->height = grabbed.height;
    return 0;
}

}  // namespace tavrisk
