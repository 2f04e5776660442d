// Our X11 screen input (shared memory, changed rows only, the pointer drawn
// in) against FFmpeg's whole-screen grab of the same display state, and the
// fall-back to FFmpeg's input on a display without shared memory.
#include "PaintedWindows.h"
#include "RunLogText.h"
#include "TestServices.h"
#include "XInput.h"
#include "engine/DeviceScreenSource.h"
#include "engine/Encoder.h"
#include "engine/FfmpegPtr.h"
#include "engine/GrabberScreenSource.h"
#include "engine/RawVideoCapture.h"
#include "engine/ScreenSource.h"
#include "engine/VideoFrameQueue.h"
#include "platform/ScreenGrabber.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace tavrisk {
namespace {

using Picture = std::vector<std::uint8_t>;  // contiguous 4:2:0

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFrameRate = 30;

double psnr(const Picture& a, const Picture& b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    if (squares == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

// The frame as one 4:2:0 picture of width x height, cut at x, y.
Picture toPlanar420(const AVFrame* frame, int x, int y, int width, int height) {
    SwsPtr scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    const int W = frame->width, H = frame->height;
    Picture whole(std::size_t(W) * H * 3 / 2);
    const std::size_t luma = std::size_t(W) * H;
    std::uint8_t* planes[4] = {whole.data(), whole.data() + luma, whole.data() + luma * 5 / 4, nullptr};
    const int strides[4] = {W, W / 2, W / 2, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, H, planes, strides);
    Picture cut;
    for (int row = 0; row < height; ++row)
        cut.insert(cut.end(), planes[0] + std::size_t(y + row) * W + x, planes[0] + std::size_t(y + row) * W + x + width);
    for (int plane = 1; plane <= 2; ++plane)
        for (int row = 0; row < height / 2; ++row) {
            const std::uint8_t* from = planes[plane] + std::size_t(y / 2 + row) * (W / 2) + x / 2;
            cut.insert(cut.end(), from, from + width / 2);
        }
    return cut;
}

class ScreenGrabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::useScratchDataDirectory("engine-screen-grab");
        display_ = new test::XDisplay(kWidth, kHeight);
        display_->exportToEnvironment();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    static test::XDisplay* display_;
};
test::XDisplay* ScreenGrabTest::display_ = nullptr;

// What a few frames of our input show after a change: the last picture it
// handed over, and whether it reported a change at all.
struct Settled {
    Picture picture;
    bool changed = false;
};

Settled settle(ScreenSource& source, Picture last) {
    FramePtr frame(av_frame_alloc());
    Settled settled{std::move(last), false};
    for (int i = 0; i < 4; ++i) {
        const int read = source.read(frame.get());
        if (read == 0) {
            const std::size_t size = std::size_t(frame->width) * frame->height * 3 / 2;
            settled.picture.assign(frame->data[0], frame->data[0] + size);
            settled.changed = true;
        } else {
            EXPECT_EQ(read, ScreenSource::kUnchanged);
        }
        av_frame_unref(frame.get());
    }
    return settled;
}

// FFmpeg's input reads pictures ahead while it opens: a fresh one shows the
// screen as it is now.
Picture wholeGrab(const CaptureRegion& r) {
    std::unique_ptr<ScreenSource> whole =
        DeviceScreenSource::open("x11grab", qgetenv("DISPLAY"), kFrameRate);
    if (!whole) {
        ADD_FAILURE() << "x11grab does not open";
        return {};
    }
    FramePtr frame(av_frame_alloc());
    int read = AVERROR(EAGAIN);
    for (int i = 0; i < 20 && read == AVERROR(EAGAIN); ++i)
        read = whole->read(frame.get());
    EXPECT_EQ(read, 0);
    return read == 0 ? toPlanar420(frame.get(), r.x, r.y, r.width, r.height) : Picture{};
}

struct Step {
    const char* what;
    QRect changed;  // where the screen changes (the pointer: where it was and is)
    std::function<void(test::PaintedWindows&, const QString&)> act;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"a red window", {40, 30, 200, 120}, [](auto& w, auto&) { w.show(1, 0xd02020, QRect(40, 30, 200, 120)); }},
        {"nothing", {}, [](auto&, auto&) {}},
        {"a green window over it", {150, 100, 300, 90},
         [](auto& w, auto&) { w.show(2, 0x20c040, QRect(150, 100, 300, 90)); }},
        {"the red one moved", {40, 30, 540, 520},
         [](auto& w, auto&) { w.show(1, 0xd02020, QRect(420, 350, 160, 200)); }},
        {"the pointer over the green one", {40, 20, 300, 160},
         [](auto&, auto& d) { test::movePointer(d, QPoint(300, 140)); }},
        {"a thin blue line at a tile edge", {0, 63, 800, 3},
         [](auto& w, auto&) { w.show(3, 0x2040e0, QRect(0, 63, 800, 3)); }},
        {"the green one hidden", {150, 100, 300, 90}, [](auto& w, auto&) { w.hide(2); }},
        {"the background", {0, 0, 800, 600}, [](auto& w, auto&) { w.paintBackground(0x808000); }},
        {"the bottom row", {0, 599, 800, 1}, [](auto& w, auto&) { w.show(4, 0xffffff, QRect(0, 599, 800, 1)); }},
    };
    return table;
}

// Steps through the table, comparing each settled picture of ours with
// FFmpeg's grab of the whole screen cut to the region.
void compareSteps(const CaptureRegion& requested, const CaptureRegion& expected) {
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    test::PaintedWindows windows(display);
    test::movePointer(display, QPoint(60, 40));
    std::unique_ptr<ScreenSource> ours = openScreenSource("gdigrab", "desktop", requested, kFrameRate);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->kind(), "x11shm");
    ASSERT_TRUE(ours->coversRegionOnly());
    EXPECT_EQ(ours->format().width, expected.width);
    EXPECT_EQ(ours->format().height, expected.height);
    ours->setPlanar420Wanted(true);

    Settled settled = settle(*ours, {});
    ASSERT_TRUE(settled.changed) << "the first frame is a whole picture";
    EXPECT_GE(psnr(settled.picture, wholeGrab(expected)), 45.0) << "at the start";
    for (const Step& step : steps()) {
        step.act(windows, display);
        settled = settle(*ours, std::move(settled.picture));
        const QRect region(expected.x, expected.y, expected.width, expected.height);
        EXPECT_EQ(settled.changed, step.changed.intersects(region)) << step.what;
        EXPECT_GE(psnr(settled.picture, wholeGrab(expected)), 45.0) << step.what;
    }
}

TEST_F(ScreenGrabTest, ChangedRowsShowWhatAWholeGrabShows) {
    compareSteps({kWidth, kHeight, 0, 0}, {kWidth, kHeight, 0, 0});
}

TEST_F(ScreenGrabTest, ARegionGrabsOnlyItsRowsAndColumns) {
    // Fitted as every region is: even corner, even size.
    compareSteps({301, 201, 101, 51}, {302, 202, 100, 50});
}

TEST_F(ScreenGrabTest, TheCaptureLoopQueuesAPictureForEveryFrameOfAStillScreen) {
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("gdigrab", "desktop", kWidth, kHeight, 0, 0, kFrameRate), 0);
    capture.start();
    QThread::msleep(2000);
    capture.requestStop();
    capture.join();
    const VideoQueueStats stats = capture.queueStats();
    // Unchanged frames repeat the last picture: the rate holds on a still screen.
    EXPECT_GE(stats.captured, 2 * kFrameRate * 8 / 10);
    EXPECT_LE(stats.captured, 2 * kFrameRate + 2);
    EXPECT_GE(test::logCount("screen input: x11shm"), 1);
}

// The decoded pictures of `path` as 4:2:0 frames of width x height.
std::vector<Picture> decodedFrames(const QString& path, int width, int height) {
    QByteArray raw;
    const int code = test::runProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "rawvideo",
                                                 "-pix_fmt", "yuv420p", "-"},
                                      &raw);
    std::vector<Picture> frames;
    const std::size_t size = std::size_t(width) * height * 3 / 2;
    for (std::size_t at = 0; code == 0 && at + size <= std::size_t(raw.size()); at += size)
        frames.emplace_back(raw.constData() + at, raw.constData() + at + size);
    return frames;
}

// A whole recording through the encoder while the screen changes step by
// step: every frame is in the file, and the frames of each step's still
// middle show what FFmpeg's whole-screen grab shows then.
TEST_F(ScreenGrabTest, ARecordingShowsEveryStepAsAWholeGrabDoes) {
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const QString file = test::makeScratchDir("engine-screen-grab-recording") + "/steps.mkv";
    test::PaintedWindows windows(display);
    auto video = std::make_shared<RawVideoCapture>();
    ASSERT_EQ(video->open("gdigrab", "desktop", kWidth, kHeight, 0, 0, kFrameRate), 0);
    auto encoder = std::make_shared<Encoder>(video, nullptr, QFile::encodeName(file), "", OutputMode::File);
    encoder->setQuality(20);
    ASSERT_EQ(encoder->open(), 0);
    const auto startedAt = std::chrono::steady_clock::now();
    video->start();
    std::thread encoding([encoder] { encoder->run(); });

    constexpr double kHoldSeconds = 1.0;
    struct Held {
        double from;  // seconds after the start
        Picture reference;
    };
    std::vector<Held> held;
    for (const Step& step : steps()) {
        step.act(windows, display);
        const double from =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
        held.push_back({from, wholeGrab({kWidth, kHeight, 0, 0})});
        std::this_thread::sleep_until(startedAt + std::chrono::duration<double>(from + kHoldSeconds));
    }
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    video->requestStop();
    encoder->requestStop();
    video->join();
    encoding.join();

    const std::vector<Picture> frames = decodedFrames(file, kWidth, kHeight);
    const test::MediaInfo info = test::probeMedia(file);
    EXPECT_EQ(qint64(frames.size()), info.videoFrames) << "every frame in the file decodes";
    EXPECT_GE(double(frames.size()), recorded * kFrameRate * 0.97) << "no frame missing";
    int compared = 0;
    for (const Held& step : held) {
        // The middle of the hold: well after the change, well before the next.
        const int first = int((step.from + 0.35) * kFrameRate);
        const int last = int((step.from + kHoldSeconds - 0.25) * kFrameRate);
        for (int i = first; i <= last && i < int(frames.size()); ++i, ++compared)
            EXPECT_GE(psnr(frames[std::size_t(i)], step.reference), 45.0) << "frame " << i;
    }
    EXPECT_GE(compared, int(held.size()) * 10);
}

// The newest picture a capture with a watermark-like filter queued in a
// second of a still screen.
Picture filteredPicture(const QByteArray& format, const QByteArray& device) {
    RawVideoCapture capture;
    if (capture.open(format, device, kWidth, kHeight, 0, 0, kFrameRate) != 0 ||
        capture.initFilter("drawbox=x=30:y=40:w=300:h=80:color=red@0.5:t=fill") != 0) {
        ADD_FAILURE() << format.constData() << " does not open with the filter";
        return {};
    }
    capture.start();
    QThread::msleep(1200);
    capture.requestStop();
    capture.join();
    const VideoFrameView view = capture.pop(std::numeric_limits<std::int64_t>::max());
    return view ? Picture(view.data, view.data + view.size) : Picture{};
}

// With a filter, the graph gets the grabbed picture as FFmpeg's input gives
// it, so the pictures are those of FFmpeg's input through the same graph.
TEST_F(ScreenGrabTest, AFilteredCaptureShowsWhatFfmpegsInputShowsThroughTheSameFilter) {
    test::PaintedWindows windows(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    windows.show(7, 0x3060a0, QRect(100, 60, 400, 300));
    const Picture ours = filteredPicture("gdigrab", "desktop");
    const Picture theirs = filteredPicture("x11grab", qgetenv("DISPLAY"));
    ASSERT_FALSE(ours.empty());
    EXPECT_GE(test::logCount("screen input: x11shm"), 1);
    EXPECT_GE(psnr(ours, theirs), 45.0);
}

// A display that does not track changes is recorded through FFmpeg's input,
// and the run log says so and why.
TEST_F(ScreenGrabTest, ADisplayWithoutChangeTrackingIsRecordedThroughFfmpeg) {
    test::XDisplay plain(640, 480, {"-extension", "DAMAGE"});
    plain.exportToEnvironment();
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("gdigrab", "desktop", 640, 480, 0, 0, kFrameRate), 0);
    EXPECT_EQ(test::logCount("screen input: x11grab, because the display lacks DAMAGE or XFIXES"), 1);
    capture.start();
    QThread::msleep(1500);
    capture.requestStop();
    capture.join();
    EXPECT_GE(capture.queueStats().captured, kFrameRate / 2);
}

// Without MIT-SHM our input copies the changed rows through the connection:
// FFmpeg 5.1's x11grab asks the absent extension for its version, which
// closes its connection, and its opening then waits for ever.
TEST_F(ScreenGrabTest, ADisplayWithoutSharedMemoryIsRecordedFromCopiedRows) {
    test::XDisplay plain(640, 480, {"-extension", "MIT-SHM"});
    plain.exportToEnvironment();
    test::PaintedWindows windows(plain.name());
    windows.show(3, 0xc03020, QRect(40, 30, 200, 150));
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("gdigrab", "desktop", 640, 480, 0, 0, kFrameRate), 0);
    EXPECT_EQ(test::logCount("screen input: x11image (copied rows, changed rows only)"), 1);
    capture.start();
    QThread::msleep(800);
    windows.show(4, 0x20a040, QRect(300, 200, 160, 120));
    QThread::msleep(800);
    capture.requestStop();
    capture.join();
    EXPECT_GE(capture.queueStats().captured, kFrameRate);
    const VideoFrameView last = capture.pop(std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(last);
    // FFmpeg's input cannot grab this display to compare with: the windows'
    // own colours must show at their centres (BT.601 luma, limited range).
    auto lumaAt = [&](QPoint p) { return int(last.data[std::size_t(p.y()) * 640 + std::size_t(p.x())]); };
    auto luma = [](int r, int g, int b) { return int(16.5 + 219.0 * (0.299 * r + 0.587 * g + 0.114 * b) / 255); };
    EXPECT_NEAR(lumaAt({140, 105}), luma(0xc0, 0x30, 0x20), 3) << "the window shown before the start";
    EXPECT_NEAR(lumaAt({380, 260}), luma(0x20, 0xa0, 0x40), 3) << "the window shown while recording";
}

}  // namespace
}  // namespace tavrisk
