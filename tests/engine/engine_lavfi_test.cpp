// The workers on FFmpeg's lavfi sources with realtime pacing, which deliver
// like live devices, and a FIFO standing for a device that sends nothing.
#include "RunLogText.h"
#include "SmallDisk.h"
#include "StallingRelay.h"
#include "TestServices.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "engine/EncoderThreads.h"
#include "engine/RawAudioCapture.h"
#include "engine/RecordingClock.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cctype>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrisk {
namespace {

using namespace std::chrono_literals;
using test::logCount;

// Every test in the suite logs into one shared scratch data directory and writes its output files
// into a scratch folder of its own, whose names path() builds.
class LavfiTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test; useScratchDataDirectory also ignores any later call
    // in the same process, so the run log keeps growing across tests and counts must be compared
    // before and after.
    static void SetUpTestSuite() { test::useScratchDataDirectory("engine-lavfi"); }
    void SetUp() override { scratch_ = test::makeScratchDir("engine-lavfi-files"); }
    QString path(const QString& name) const { return scratch_ + "/" + name; }
    QString scratch_;
};

// The realtime filter holds each testsrc picture back until its timestamp, so pictures arrive at
// the rate a live device would give them; for example (64, 48, 5) gives
// "testsrc=size=64x48:rate=5,realtime".
QByteArray videoSource(int w, int h, int fps) {
    return QString("testsrc=size=%1x%2:rate=%3,realtime").arg(w).arg(h).arg(fps).toUtf8();
}
// A 440 Hz sine at the given sample rate, paced by arealtime in the same way as videoSource paces
// pictures.
QByteArray toneSource(int rate) {
    return QString("sine=frequency=440:sample_rate=%1,arealtime").arg(rate).toUtf8();
}

// Runs a worker's loop on its own thread; stops and joins on destruction.
template <typename Worker>
class Running {
public:
    // worker_ is declared before thread_, so it is set before the thread starts and the lambda
    // copies a valid pointer; the thread holds its own share of the worker for as long as the loop
    // runs.
    explicit Running(std::shared_ptr<Worker> worker) : worker_(std::move(worker)), thread_([w = worker_] { w->run(); }) {}
    ~Running() { stop(); }
    // The joinable check lets a test call stop() early and the destructor call it again without
    // harm; requestStop must come before join, or join would wait on a loop that never ends.
    void stop() {
        if (!thread_.joinable())
            return;
        worker_->requestStop();
        thread_.join();
    }

private:
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

// Polls every 10 ms and gives true as soon as the predicate holds; once the limit has passed it
// gives false without checking the predicate again.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// ---------------------------------------------------------------- screen input

TEST_F(LavfiTest, OddSizedInputIsRoundedDownAndTheRegionClampedToIt) {
    // A requested capture size, whether it should cover the whole input, and the region size
    // expected from it.
    struct Case {
        int w, h;
        bool whole;
        int expectW, expectH;
    };
    // The source is 1365x767 and the input is read as 1364x766; asking for exactly 1364x766 covers
    // it whole, while asking for 1365x767 is not whole and gives a region of 1362x764.
    for (const Case& c : {Case{1364, 766, true, 1364, 766}, Case{1365, 767, false, 1362, 764}}) {
        RawVideoCapture capture;
        ASSERT_EQ(capture.open("lavfi", videoSource(1365, 767, 5), c.w, c.h, 0, 0, 5), 0);
        EXPECT_EQ(capture.inputWidth(), 1364);
        EXPECT_EQ(capture.inputHeight(), 766);
        EXPECT_EQ(capture.wholeFrame(), c.whole) << c.w;
        EXPECT_EQ(capture.regionWidth(), c.expectW);
        EXPECT_EQ(capture.regionHeight(), c.expectH);
    }
    // At least one rather than an exact count, because the log is shared with the other tests in
    // the process.
    EXPECT_GE(logCount("录屏的宽: 1362 高: 764 x的坐标: 0 y的坐标: 0"), 1);
    EXPECT_GE(logCount("AVCodecContext的宽: 1364 高: 766 格式: "), 1);
}

TEST_F(LavfiTest, DeviceThatCannotOpenFailsWithItsLogLine) {
    // The count taken beforehand isolates this test's two failures from lines already in the
    // shared log.
    const int before = logCount("couldn't open input video stream");
    RawVideoCapture capture;
    // An unknown lavfi source and an unknown input format each give -1 and one log line.
    EXPECT_EQ(capture.open("lavfi", "nosuchsource=x=1", 100, 100, 0, 0, 10), -1);
    EXPECT_EQ(capture.open("nosuchformat", "desktop", 100, 100, 0, 0, 10), -1);
    EXPECT_EQ(logCount("couldn't open input video stream"), before + 2);
    // The same object opens afresh on another input after a failure.
    EXPECT_EQ(capture.open("lavfi", videoSource(64, 48, 5), 64, 48, 0, 0, 5), 0);
}

// initFilter's result on a working input; 0 when the input did not open.
int filterOnOpenInput(const char* description) {
    // Returning 0 when the input fails to open makes the case's expected -1 fail, so a broken
    // input cannot pass as a rejected filter.
    RawVideoCapture capture;
    if (capture.open("lavfi", videoSource(64, 48, 5), 64, 48, 0, 0, 5) != 0)
        return 0;
    return capture.initFilter(description);
}

// A failed FFmpeg call's line keeps its text and ends with FFmpeg's reason.
TEST_F(LavfiTest, FailedOpensSayWhyAfterTheirText) {
    struct Case {
        const char* what;
        std::function<int()> fail;
        const char* text;
        const char* reason;
    };
    // Each case pairs a failing call with its log text and the reason FFmpeg gives for the error;
    // a missing movie file reports "No such file or directory".
    const Case cases[] = {
        {"video file missing", [] { return RawVideoCapture().open("lavfi", "movie=/no/such/clip.mkv", 64, 48, 0, 0, 5); },
         "couldn't open input video stream", "No such file or directory"},
        {"sound file missing", [] { return std::make_shared<RawAudioCapture>()->open("lavfi", "amovie=/no/such/tone.wav"); },
         "couldn't open input audio stream", "No such file or directory"},
        {"unknown filter", [] { return filterOnOpenInput("nosuchfilter=1"); }, "filter parse failed",
         "Invalid argument"},
        {"unknown filter option", [] { return filterOnOpenInput("drawbox=nosuchoption=1"); },
         "filter parse failed", "Option not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fail(), -1);
        const QByteArray line = test::lastLogLine(c.text);
        // For example, a filter name that does not exist must leave a line ending "[err] filter
        // parse failed: Invalid argument".
        EXPECT_TRUE(line.endsWith("[err] " + QByteArray(c.text) + ": " + c.reason)) << line.constData();
    }
}

TEST_F(LavfiTest, CapturedRegionFramesAreQueuedWithTheirSize) {
    auto capture = std::make_shared<RawVideoCapture>();
    // The odd place and size are moved to even values: x 11 becomes 10, width 101 becomes 102,
    // and, as the frame size below shows, height 61 becomes 62.
    ASSERT_EQ(capture->open("lavfi", videoSource(320, 240, 20), 101, 61, 11, 21, 20), 0);
    EXPECT_EQ(capture->regionX(), 10);
    EXPECT_EQ(capture->regionWidth(), 102);
    Running<RawVideoCapture> running(capture);
    ASSERT_TRUE(waitFor([&] { return capture->queuedFrames() >= 5; }));
    const VideoFrameView frame = capture->pop(1 << 30);
    ASSERT_TRUE(frame);
    // 102 * 62 * 3 / 2 = 9486 bytes: a YUV420P picture, one full luma plane plus two chroma planes
    // of a quarter size each.
    EXPECT_EQ(frame.size, 102 * 62 * 3 / 2);
    EXPECT_EQ(capture->queuedFrames(), 0u);  // the newest frame was taken, the older dropped
}

TEST_F(LavfiTest, FilterDescriptionsAreBuiltOrRejected) {
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("lavfi", videoSource(160, 120, 10), 160, 120, 0, 0, 10), 0);
    // An empty description is rejected as well.
    EXPECT_EQ(capture.initFilter(""), -1);
    // Counted after the empty description so that only the unknown filter's line is measured.
    const int parseFailures = logCount("filter parse failed");
    EXPECT_EQ(capture.initFilter("nosuchfilter=1"), -1);
    EXPECT_EQ(logCount("filter parse failed"), parseFailures + 1);
    EXPECT_EQ(capture.initFilter("drawbox=x=10:y=10:w=40:h=40:color=red:t=fill"), 0);
}

TEST_F(LavfiTest, FilteredFramesReachTheQueue) {
    auto capture = std::make_shared<RawVideoCapture>();
    ASSERT_EQ(capture->open("lavfi", videoSource(160, 120, 20), 160, 120, 0, 0, 20), 0);
    // The box fills the whole 160x120 picture, so every pixel the filter lets through is white.
    ASSERT_EQ(capture->initFilter("drawbox=x=0:y=0:w=160:h=120:color=white:t=fill"), 0);
    Running<RawVideoCapture> running(capture);
    ASSERT_TRUE(waitFor([&] { return capture->queuedFrames() >= 2; }));
    const VideoFrameView frame = capture->pop(1 << 30);
    ASSERT_TRUE(frame);
    // A white picture: full luma everywhere.
    EXPECT_GE(frame.data[0], 230);
    // The last byte of the 160x120 luma plane, i.e. the bottom-right pixel; together with data[0]
    // it checks both corners.
    EXPECT_GE(frame.data[160 * 120 - 1], 230);
}

// ---------------------------------------------------------------- sound input

TEST_F(LavfiTest, SoundChunksArriveInOrderInTheDeviceFormat) {
    auto audio = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(audio->open("lavfi", toneSource(48000)), 0);
    // The format is the device's own as opened: 48000 Hz, mono, signed 16-bit.
    const AudioFormat format = audio->audioFormat();
    EXPECT_EQ(format.sampleRate, 48000);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleFormat, int(AV_SAMPLE_FMT_S16));
    Running<RawAudioCapture> running(audio);
    ASSERT_TRUE(waitFor([&] { return audio->queuedChunks() >= 6; }));
    // Starting at -1 lets the first chunk's clock be any value from 0 up; after that each pop must
    // move the clock forward.
    std::int64_t previous = -1;
    for (int i = 0; i < 6; ++i) {
        const AudioChunk chunk = audio->pop();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk.size, 1024 * 2);  // sine's default 1024 samples, 16-bit mono
        EXPECT_GT(audio->audioClockMs(), previous);
        previous = audio->audioClockMs();
    }
}

TEST_F(LavfiTest, SoundWhilePausedIsDiscardedAndResumeStampsTheBaseTime) {
    auto audio = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(audio->open("lavfi", toneSource(44100)), 0);
    // Paused before its loop starts, so every chunk read during the 400 ms sleep is dropped and
    // none is queued.
    audio->pause();
    Running<RawAudioCapture> running(audio);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(audio->queuedChunks(), 0u);
    auto clock = std::make_shared<RecordingClock>();
    // The single-argument set gives the clock a base of 5000 ms, which the first chunk after
    // resume must carry.
    clock->set(5000);
    audio->setClock(clock);
    audio->resume();
    ASSERT_TRUE(waitFor([&] { return audio->queuedChunks() >= 1; }));
    ASSERT_TRUE(audio->pop());
    EXPECT_EQ(audio->audioClockMs(), 5000);
    // The loop is stopped first so that no new chunk can arrive between clearFrames and the empty
    // pop.
    running.stop();
    audio->clearFrames();
    EXPECT_FALSE(audio->pop());
    EXPECT_EQ(audio->audioClockMs(), 5000);  // an empty pop keeps the clock
}

// A thread of this process by the name its owner gave it.
bool threadNamed(const std::string& name) {
    // Each directory under /proc/self/task is one thread of this process, and its comm file holds
    // that thread's name.
    QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed().toStdString() == name)
            return true;
    }
    return false;
}

TEST_F(LavfiTest, ProbeSucceedsOnALiveDevice) {
    auto audio = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(audio->open("lavfi", toneSource(48000)), 0);
    EXPECT_TRUE(audio->probe());
}

// The probe must give false after waiting between 550 and 1500 ms, and must leave no reading
// thread behind.
TEST_F(LavfiTest, ProbeGivesUpOnADeviceThatSendsNothing) {
    // A FIFO whose writer stays open and never writes: a device that is there
    // and silent.  Read without blocking, as capture devices are, each read
    // finds nothing yet and asks again.
    const QByteArray fifo = QFile::encodeName(path("silent.pcm"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // The read end is opened without blocking first: a FIFO's blocking write open waits until a
    // reader exists, so the write open below then returns at once.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // Opening reads the first few bytes to look for a tag; give it those.
    ASSERT_EQ(::write(writer, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 16);
    auto audio = std::make_shared<RawAudioCapture>();
    // "pipe:" followed by a descriptor number makes FFmpeg read raw s16le sound from the FIFO's
    // read end.
    ASSERT_EQ(audio->open("s16le", "pipe:" + QByteArray::number(reader)), 0);
    // The weak pointer shows whether dropping the last strong reference really destroys the
    // capture, rather than leaving it held by a probe still reading.
    std::weak_ptr<RawAudioCapture> watch = audio;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(audio->probe());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 550ms) << "it did wait for the device";
    EXPECT_LT(waited, 1500ms) << "the test outlived its bound";
    // A probe thread named "audio-probe" that was still blocked on the silent device would show up
    // here.
    EXPECT_FALSE(threadNamed("audio-probe")) << "the probe still reads the device";
    // The device is still open and silent: dropping the tester waits for nothing.
    start = std::chrono::steady_clock::now();
    audio.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_TRUE(watch.expired());
    ::close(writer);
    ::close(reader);
}

// ---------------------------------------------------------------- encoder

struct Recording {
    // Video is opened in each test; audio stays null unless a test sets it, and the Encoder then
    // writes a video-only output.
    std::shared_ptr<RawVideoCapture> video = std::make_shared<RawVideoCapture>();
    std::shared_ptr<RawAudioCapture> audio;
};

TEST_F(LavfiTest, UnknownExtensionCannotBeOpened) {
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", videoSource(64, 48, 5), 64, 48, 0, 0, 5), 0);
    const int before = logCount("couldn't deduce output format form extension");
    // The extension names no container FFmpeg knows, so opening fails before anything is written.
    Encoder encoder(r.video, nullptr, QFile::encodeName(path("out.nosuchcontainer")), "", OutputMode::File);
    EXPECT_EQ(encoder.open(), -1);
    EXPECT_EQ(logCount("couldn't deduce output format form extension"), before + 1);
}

TEST_F(LavfiTest, UnwritablePathFailsWithItsName) {
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", videoSource(64, 48, 5), 64, 48, 0, 0, 5), 0);
    // The parent directories do not exist, so the output cannot be created; the log line must name
    // this exact path.
    const QByteArray target = QFile::encodeName(path("no/such/dir/out.mkv"));
    Encoder encoder(r.video, nullptr, target, "", OutputMode::File);
    EXPECT_EQ(encoder.open(), -1);
    EXPECT_TRUE(test::runLogText().contains("couldn't open " + target));
}

// The number that follows `key` in a run-log line, -1 when it has none.
std::int64_t numberAfter(const QByteArray& line, const QByteArray& key) {
    // For example, with key "frames written ", a line holding "frames written 42 " gives 42; a key
    // followed by no digit gives -1.
    const int at = line.indexOf(key);
    if (at < 0)
        return -1;
    QByteArray digits;
    for (int i = at + key.size(); i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        digits += line[i];
    return digits.isEmpty() ? -1 : digits.toLongLong();
}

// The end of the stream from another thread, as a stop's finishing thread
// gives it: the loop drains, writes the one trailer itself, and the file
// holds every picture the encoder wrote.
TEST_F(LavfiTest, FinishWhileTheLoopRunsClosesAWholeFileWithEveryPicture) {
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", videoSource(160, 120, 10), 160, 120, 0, 0, 10), 0);
    auto encoder = std::make_shared<Encoder>(r.video, nullptr, QFile::encodeName(path("whole.mkv")), "", OutputMode::File);
    ASSERT_EQ(encoder->open(), 0);
    const int before = logCount("write tail");
    {
        Running<RawVideoCapture> capturing(r.video);
        // The encoder runs its loop on a thread of its own, which join() below waits for;
        // started() reports that the thread is running.
        encoder->start();
        ASSERT_TRUE(encoder->started());
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(encoder->finish(5s));
        EXPECT_TRUE(encoder->finished());
        // finish() is checked twice, and one trailer is expected below, so a second call must not
        // write another.
        EXPECT_TRUE(encoder->finish(5s)) << "a second end of stream finds the file closed";
        encoder->join();
        EXPECT_FALSE(encoder->started());
    }
    EXPECT_EQ(logCount("write tail"), before + 1);
    EXPECT_TRUE(encoder->outputComplete());
    // The statistics line's count of written pictures must equal the count ffprobe finds in the
    // file.
    const std::int64_t written = numberAfter(test::lastLogLine("capture statistics"), "frames written ");
    EXPECT_GE(written, 5);
    const test::MediaInfo info = test::probeMedia(path("whole.mkv"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.videoFrames, written);
}

// An encoder opened and never started (its thread could not be made) is
// closed by the end of the stream itself, and its file is no recording.
TEST_F(LavfiTest, FinishClosesTheOutputOfALoopThatNeverRan) {
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", videoSource(160, 120, 10), 160, 120, 0, 0, 10), 0);
    Encoder encoder(r.video, nullptr, QFile::encodeName(path("never.mkv")), "", OutputMode::File);
    ASSERT_EQ(encoder.open(), 0);
    const int before = logCount("write tail");
    // Without a running loop, finish() closes the output itself within its limit and writes the
    // one trailer.
    EXPECT_TRUE(encoder.finish(1s));
    EXPECT_TRUE(encoder.finished());
    EXPECT_FALSE(encoder.outputComplete());
    // run() after finish() adds no trailer: the count stays at before + 1.
    encoder.run();  // too late: the output is closed, the loop does nothing
    EXPECT_EQ(logCount("write tail"), before + 1);
}

// A server that stops taking the stream holds the loop in a write: the end
// of the stream gives the output up at its limit, the loop ends and its
// thread is joined, and the output is not reported whole.
TEST_F(LavfiTest, FinishGivesUpAnOutputThatStoppedTakingBytes) {
    test::RtmpServer server;
    // The relay forwards to the RTMP server until stall() is called, after which the encoder's
    // writes find no taker.
    test::StallingRelay relay(server.port());
    Recording r;
    // Noise: every picture costs the whole bit rate, so the writes block soon.
    ASSERT_EQ(r.video->open("lavfi", "testsrc=size=640x360:rate=30,noise=alls=100:allf=t,realtime", 640, 360, 0, 0, 30), 0);
    const QByteArray address = QString("rtmp://127.0.0.1:%1/live/stalled").arg(relay.port()).toUtf8();
    auto encoder = std::make_shared<Encoder>(r.video, nullptr, "", address, OutputMode::Stream);
    encoder->setQuality(100);
    ASSERT_EQ(encoder->open(), 0);
    const int trailers = logCount("write tail");
    const int givenUp = logCount("encoder did not finish in time");
    Running<RawVideoCapture> capturing(r.video);
    // The write time at open is the baseline; once it changes, bytes have reached the server
    // through the relay.
    const std::int64_t opened = encoder->lastWriteTime();
    encoder->start();
    ASSERT_TRUE(waitFor([&] { return encoder->lastWriteTime() != opened; }, 10s)) << "nothing reached the server";
    relay.stall();
    // 1'000'000'000 ns is one second with no completed write, taken here as the write being
    // blocked.
    ASSERT_TRUE(waitFor([&] { return steadyNowNs() - encoder->lastWriteTime() > 1'000'000'000; }, 60s))
        << "the writes never blocked";
    const auto start = std::chrono::steady_clock::now();
    // false: the output was given up at the 1 s limit; the elapsed time must be at least 1000 ms
    // and under 2500 ms.
    EXPECT_FALSE(encoder->finish(1s));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(tookMs, 1000);
    EXPECT_LT(tookMs, 2500) << "the end of the stream outlived its limit";
    // The loop must have ended although its write was blocked, so join() below returns.
    ASSERT_TRUE(encoder->finished()) << "the loop is still held by its write";
    encoder->join();
    EXPECT_FALSE(encoder->started());
    EXPECT_FALSE(encoder->outputComplete());
    EXPECT_EQ(logCount("encoder did not finish in time"), givenUp + 1);
    EXPECT_EQ(logCount("write tail"), trailers + 1);
}

// A disk that fills up (a small tmpfs, which only root can mount): the loop
// gives the file up by itself, the end of the stream still closes what fits,
// and the file is reported unfinished for want of space.
TEST_F(LavfiTest, FinishOnAFullDiskReportsTheFileUnfinished) {
    const QString folder = path("full-disk");
    // A 1 MB tmpfs mounted on the folder; mounted() is false when the mount could not be made, and
    // the test is then skipped.
    test::SmallDisk disk(folder, 1);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a 1 MB tmpfs (mounting needs root): the full disk is not tried";
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", "testsrc=size=640x360:rate=30,noise=alls=100:allf=t,realtime", 640, 360, 0, 0, 30), 0);
    const QString file = folder + "/out.mkv";
    auto encoder = std::make_shared<Encoder>(r.video, nullptr, QFile::encodeName(file), "", OutputMode::File);
    encoder->setQuality(100);
    ASSERT_EQ(encoder->open(), 0);
    Running<RawVideoCapture> capturing(r.video);
    encoder->start();
    // Waits up to 30 s for the encoder to record an output fault, here from the disk filling.
    ASSERT_TRUE(waitFor([&] { return encoder->outputFault() != OutputFault::None; }, 30s)) << "the disk never filled";
    const auto start = std::chrono::steady_clock::now();
    // The result is not checked; the outcome is read from outputComplete, outputFault and
    // stopRequested below.
    encoder->finish(1s);
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(tookMs, 3000) << "the end of the stream outlived its limit";
    ASSERT_TRUE(encoder->finished());
    encoder->join();
    EXPECT_FALSE(encoder->started());
    EXPECT_FALSE(encoder->outputComplete());
    EXPECT_EQ(encoder->outputFault(), OutputFault::NoSpace);
    // The test never called requestStop on this encoder, so this flag was set by the loop giving
    // the file up.
    EXPECT_TRUE(encoder->stopRequested()) << "the loop gave the file up";
    EXPECT_TRUE(test::probeMedia(file).ok) << "what fitted is playable";
}

TEST_F(LavfiTest, StoppingWritesQueuedFramesBeforeTheTrailer) {
    Recording r;
    ASSERT_EQ(r.video->open("lavfi", videoSource(160, 120, 15), 160, 120, 0, 0, 15), 0);
    {
        Running<RawVideoCapture> capturing(r.video);
        // Only the capture runs, so pictures pile up in the queue; leaving the scope stops it,
        // which fixes the count read next.
        ASSERT_TRUE(waitFor([&] { return r.video->queuedFrames() >= 20; }));
    }
    const std::size_t queued = r.video->queuedFrames();
    Encoder encoder(r.video, nullptr, QFile::encodeName(path("drain.mp4")), "", OutputMode::File);
    ASSERT_EQ(encoder.open(), 0);
    // With the stop already requested, run() still drains every queued picture and then writes the
    // trailer before it returns.
    encoder.requestStop();  // stop before the loop even starts
    encoder.run();
    EXPECT_TRUE(encoder.finished());
    EXPECT_EQ(r.video->queuedFrames(), 0u);
    const test::MediaInfo info = test::probeMedia(path("drain.mp4"));
    ASSERT_TRUE(info.ok);
    // At least the queued count, since the file must hold every picture that was waiting.
    EXPECT_GE(info.videoFrames, qint64(queued));
    EXPECT_NEAR(info.videoFps, 15.0, 0.01);
}

// x264 writes the settings it ran with into the stream: the thread count
// chosen for the picture size is the one it used.
TEST_F(LavfiTest, EncoderThreadsFollowThePictureSize) {
    // A small and a large picture size, so that the two sizes can map to different thread counts.
    const struct {
        int width, height;
    } sizes[] = {{320, 180}, {1920, 1080}};
    for (const auto& size : sizes) {
        const QString name = QString("threads-%1.mkv").arg(size.width);
        Recording r;
        ASSERT_EQ(r.video->open("lavfi", videoSource(size.width, size.height, 30), size.width, size.height, 0, 0, 30), 0);
        {
            Running<RawVideoCapture> capturing(r.video);
            // Three queued pictures give the encoder something to write before its stop.
            ASSERT_TRUE(waitFor([&] { return r.video->queuedFrames() >= 3; }));
        }
        Encoder encoder(r.video, nullptr, QFile::encodeName(path(name)), "", OutputMode::File);
        ASSERT_EQ(encoder.open(), 0);
        encoder.requestStop();
        encoder.run();
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The count the code chooses for this size, rate and number of cores; x264 writes its
        // options as text into the stream, which the raw file bytes are searched for.
        const int expected = encoderThreadCount(size.width, size.height, 30, std::thread::hardware_concurrency());
        EXPECT_TRUE(bytes.contains(QString(" threads=%1 ").arg(expected).toLatin1()))
            << size.width << "x" << size.height << ": " << expected << " threads expected";
        // The slices option is checked only when more than one thread is expected.
        EXPECT_TRUE(bytes.contains(QString(" slices=%1 ").arg(expected).toLatin1()) || expected == 1);
    }
}

TEST_F(LavfiTest, SoundTheEncoderCannotTakeLeavesAVideoOnlyFile) {
    Recording r;
    r.audio = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(r.video->open("lavfi", videoSource(160, 120, 10), 160, 120, 0, 0, 10), 0);
    ASSERT_EQ(r.audio->open("lavfi", toneSource(1000)), 0);  // no AAC rate
    const int before = logCount("failed open audio encoder when open audio stream");
    auto encoder = std::make_shared<Encoder>(r.video, r.audio, QFile::encodeName(path("mute.mkv")), "", OutputMode::File);
    // open() still succeeds when the sound encoder cannot be opened: the log gets one line and the
    // file is video only.
    ASSERT_EQ(encoder->open(), 0);
    EXPECT_EQ(logCount("failed open audio encoder when open audio stream"), before + 1);
    {
        Running<RawVideoCapture> capturing(r.video);
        Running<RawAudioCapture> listening(r.audio);
        // Destroyed in reverse order, so the encoder's loop is stopped and joined first, then the
        // sound input, then the screen input.
        Running<Encoder> encoding(encoder);
        std::this_thread::sleep_for(1500ms);
    }
    const test::MediaInfo info = test::probeMedia(path("mute.mkv"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_TRUE(info.audioCodec.isEmpty());
    EXPECT_GT(info.videoFrames, 5);
}

TEST_F(LavfiTest, DeviceSoundInS16IsEncodedAudibly) {
    Recording r;
    r.audio = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(r.video->open("lavfi", videoSource(160, 120, 25), 160, 120, 0, 0, 25), 0);
    ASSERT_EQ(r.audio->open("lavfi", toneSource(44100)), 0);
    auto encoder = std::make_shared<Encoder>(r.video, r.audio, QFile::encodeName(path("tone.mkv")), "", OutputMode::File);
    // A lower quality value than the stalled-stream and full-disk tests use.
    encoder->setQuality(10);
    ASSERT_EQ(encoder->open(), 0);
    {
        Running<RawVideoCapture> capturing(r.video);
        Running<RawAudioCapture> listening(r.audio);
        Running<Encoder> encoding(encoder);
        std::this_thread::sleep_for(2s);
    }
    const test::MediaInfo info = test::probeMedia(path("tone.mkv"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_NEAR(info.videoFps, 25.0, 0.01);
    // sine's default amplitude is 1/8 of full scale: about -21 dB.
    EXPECT_GT(test::meanVolumeDb(path("tone.mkv")), -30.0);
    // The inputs ran for about 2 s, so the file's duration must lie within 0.4 s of that.
    EXPECT_NEAR(info.durationSec, 2.0, 0.4);
}

}  // namespace
}  // namespace tavrisk
