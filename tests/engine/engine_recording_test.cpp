// Whole recordings against real components: an X display showing moving
// content, a sound server playing a tone into its default sink, and an RTMP
// server.  The program's own device names are used, as the session uses them.
#include "RunLogText.h"
#include "ScreenRecording.h"
#include "TestServices.h"
#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RecordingClock.h"
#include "engine/RawVideoCapture.h"
#include "engine/ReaderWakeup.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace tavrisk {
namespace {

using namespace std::chrono_literals;
using test::logCount;
using test::ScreenRecording;

constexpr int kFrameRate = 30;

class RecordingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::useScratchDataDirectory("engine-recording");
        display_ = new test::XDisplay(1920, 1080);
        display_->exportToEnvironment();
        display_->startMovingContent(640, 360, 30);
        sound_ = new test::SoundServer();
        sound_->exportToEnvironment();
        sound_->startTone(440.0);
    }
    static void TearDownTestSuite() {
        delete sound_;
        delete display_;
        sound_ = nullptr;
        display_ = nullptr;
    }
    void SetUp() override { scratch_ = test::makeScratchDir("engine-recording-files"); }

    static test::XDisplay* display_;
    static test::SoundServer* sound_;
    QString scratch_;
};
test::XDisplay* RecordingTest::display_ = nullptr;
test::SoundServer* RecordingTest::sound_ = nullptr;

struct ContainerCase {
    const char* extension;
    const char* formatName;  // as ffprobe names it
    int w, h, x, y;          // the requested region
    int expectW, expectH;
};

class ContainerTest : public RecordingTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerTest, ScreenAndToneAreRecordedAtTheConfiguredRate) {
    const ContainerCase& c = GetParam();
    ScreenRecording recording(c.w, c.h, c.x, c.y);
    ASSERT_EQ(recording.videoOpened, 0);
    ASSERT_EQ(recording.audioOpened, 0);
    const QString file = scratch_ + "/screen." + c.extension;
    ASSERT_EQ(recording.start(QFile::encodeName(file), "", OutputMode::File), 0);
    // Long enough that the sound the device buffered between its opening and
    // the start (a tenth of a second or two) stays well inside the tolerance.
    std::this_thread::sleep_for(10s);
    const double recorded = recording.stop();
    EXPECT_TRUE(recording.encoder->finished());

    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok) << file.toStdString();
    EXPECT_TRUE(info.formatName.contains(c.formatName)) << info.formatName.toStdString();
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.width, c.expectW);
    EXPECT_EQ(info.height, c.expectH);
    EXPECT_NEAR(info.videoFps, kFrameRate, 0.01);
    EXPECT_NEAR(info.durationSec, recorded, recorded * 0.03)
        << "recorded " << recorded << " s, file " << info.durationSec << " s";
    EXPECT_GT(test::meanVolumeDb(file), -35.0) << "the tone must be clearly audible";
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerTest,
                         ::testing::Values(ContainerCase{"mkv", "matroska", 1920, 1080, 0, 0, 1920, 1080},
                                           ContainerCase{"mp4", "mp4", 1920, 1080, 0, 0, 1920, 1080},
                                           ContainerCase{"flv", "flv", 801, 601, 151, 151, 802, 602}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_F(RecordingTest, StreamReachesTheRtmpServerAndIsRecordedThere) {
    test::RtmpServer server;
    ScreenRecording recording(1280, 720, 0, 0);
    ASSERT_EQ(recording.videoOpened, 0);
    ASSERT_EQ(recording.audioOpened, 0);
    // The file path is ignored when streaming.
    ASSERT_EQ(recording.start(QFile::encodeName(scratch_ + "/ignored.mkv"), server.url("engine").toUtf8(), OutputMode::Stream), 0);
    std::this_thread::sleep_for(3s);
    recording.stop();
    EXPECT_FALSE(QFile::exists(scratch_ + "/ignored.mkv"));
    server.stop();  // closes the server's recording
    const QStringList recorded = server.recordings("engine");
    ASSERT_FALSE(recorded.isEmpty());
    const test::MediaInfo info = test::probeMedia(recorded.last());
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.width, 1280);
    EXPECT_GT(info.videoFrames, 10);
}

TEST_F(RecordingTest, DeviceListsStartWithTheFixedEntriesAndOfferTheScreenAndLoopback) {
    EXPECT_TRUE(listAudioDevices());
    const QList<QByteArray> audio = audioDeviceList();
    ASSERT_GE(audio.size(), 2);
    EXPECT_EQ(audio[0], QByteArray("不录制声音"));
    EXPECT_EQ(audio[1], QByteArray("声卡(电脑播放的声音)"));
    EXPECT_FALSE(audio.contains(sound_->monitorSource().toUtf8())) << "the loopback is the fixed entry";
    EXPECT_TRUE(listVideoDevices());
    EXPECT_TRUE(checkDevices());
}

TEST_F(RecordingTest, ListingAgainRebuildsTheListsAndShowsSourcesByDescription) {
    static bool added = false;  // the suite's server outlives a repeated test
    if (!added)
        sound_->addSource("tavrisk_mic", "Test Microphone");
    added = true;
    ASSERT_TRUE(listAudioDevices());
    ASSERT_TRUE(listVideoDevices());
    const QList<QByteArray> audio = audioDeviceList();
    const QList<QByteArray> cameras = cameraDeviceList();
    // The start-up check lists again.
    EXPECT_TRUE(checkDevices());
    EXPECT_EQ(audioDeviceList(), audio);
    EXPECT_EQ(cameraDeviceList(), cameras);

    EXPECT_EQ(audio.count("Test Microphone"), 1);
    EXPECT_FALSE(audio.contains("tavrisk_mic")) << "people choose by the description";
    const struct {
        QByteArray entry;  // as shown
        QByteArray name;   // as stored and opened
    } pairs[] = {
        {"Test Microphone", "tavrisk_mic"},
        {"不录制声音", "不录制声音"},
        {"声卡(电脑播放的声音)", "声卡(电脑播放的声音)"},
    };
    for (const auto& pair : pairs) {
        EXPECT_EQ(audioDeviceName(pair.entry), pair.name);
        EXPECT_EQ(audioDeviceEntry(pair.name), pair.entry);
    }
    // A stored source that is gone keeps its name and then fails to open.
    EXPECT_EQ(audioDeviceEntry("unplugged_mic"), QByteArray("unplugged_mic"));
    RawAudioCapture gone;
    EXPECT_EQ(gone.open("dshow", "audio=" + audioDeviceName("unplugged_mic")), -1);
    RawAudioCapture chosen;
    EXPECT_EQ(chosen.open("dshow", "audio=" + audioDeviceName("Test Microphone")), 0);
}

TEST_F(RecordingTest, DeviceCheckOnItsOwnThreadLogsWhatItFound) {
    // No sound server at this address: the loopback is missing.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + scratch_ + "/no-server"));
    const int missing = logCount("声音服务器没有应答");
    std::promise<bool> result;
    {
        BackgroundDeviceCheck check([&](bool ok) { result.set_value(ok); });
    }  // waits for the check
    qputenv("PULSE_SERVER", server);
    auto done = result.get_future();
    ASSERT_EQ(done.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(done.get());
    EXPECT_EQ(logCount("声音服务器没有应答"), missing + 1);
    EXPECT_EQ(audioDeviceList().size(), 2) << "only the fixed entries without a sound server";
}

// FFmpeg's screen input reads a picture while it is being opened and hands
// it out first: it is stamped when it was grabbed, not when the loop got it,
// and the pictures grabbed live after it are stamped from the clock's zero on.
TEST_F(RecordingTest, PictureKeptFromOpeningIsStampedWhenItWasGrabbed) {
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("x11grab", qgetenv("DISPLAY"), 320, 240, 0, 0, kFrameRate), 0);
    std::this_thread::sleep_for(300ms);
    auto clock = std::make_shared<RecordingClock>();
    clock->set(0, steadyNowNs());
    capture.setClock(clock);
    auto queued = std::make_shared<ReaderWakeup>();
    capture.setReaderWakeup(queued);
    capture.start();
    const bool two = queued->waitFor(10s, [&] { return capture.queuedFrames() >= 2; });
    const std::optional<std::int64_t> first = capture.oldestFrameStamp();
    const bool after = capture.hasFrameAfter(-1);
    capture.requestStop();
    capture.join();
    ASSERT_TRUE(two && first);
    EXPECT_LE(*first, -250) << "grabbed while opening, 300 ms before the zero";
    EXPECT_TRUE(after) << "live pictures come after the zero";
}

TEST_F(RecordingTest, NamedSoundSourceIsOpenedByName) {
    RawAudioCapture capture;
    EXPECT_EQ(capture.open("dshow", "audio=" + sound_->monitorSource().toUtf8()), 0);
    EXPECT_EQ(capture.audioFormat().channels, 2);
    const int before = logCount("couldn't open input audio stream");
    RawAudioCapture missing;
    EXPECT_EQ(missing.open("dshow", "audio=no-such-source"), -1);
    EXPECT_EQ(logCount("couldn't open input audio stream"), before + 1);
}

TEST_F(RecordingTest, ScreenThatCannotBeOpenedIsLoggedByItsRealName) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");  // no such display
    const int unusable = logCount("屏幕输入无法打开: x11grab :9999");
    EXPECT_FALSE(listVideoDevices());
    EXPECT_FALSE(checkDevices());
    qputenv("DISPLAY", display);
    EXPECT_EQ(logCount("屏幕输入无法打开: x11grab :9999"), unusable + 2);
}

// A null sink with no other client renders in blocks of up to two seconds, as
// on a headless machine: its monitor's first packet comes only when the block
// ends, long after the quick device test.
TEST(LongBlockSink, LoopbackPassesTheTestAndTheRecordingGetsItsSound) {
    test::XDisplay display(640, 480);
    display.exportToEnvironment();
    test::SoundServer sound(false);
    sound.exportToEnvironment();
    sound.startTone(440.0);

    auto tester = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(tester->open("dshow", "audio=virtual-audio-capturer"), 0);
    EXPECT_TRUE(tester->probe()) << "opened, no packet yet";
    tester.reset();
    // Broken stays broken: a monitor that does not exist never opens.
    RawAudioCapture missing;
    EXPECT_EQ(missing.open("dshow", "audio=no_such_sink.monitor"), -1);

    const QString file = test::makeScratchDir("long-block-sink") + "/tone.mkv";
    ScreenRecording recording(640, 480, 0, 0);
    ASSERT_EQ(recording.videoOpened, 0);
    ASSERT_EQ(recording.audioOpened, 0);
    ASSERT_EQ(recording.start(QFile::encodeName(file), "", OutputMode::File), 0);
    std::this_thread::sleep_for(6s);
    recording.stop();
    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok) << file.toStdString();
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_GT(test::meanVolumeDb(file), -35.0) << "the tone must be in the file";
}

// A suspended sink (what a sound server does while another program holds
// the card) keeps its monitor open and sends nothing at all.
TEST(SuspendedSink, MonitorFailsTheTestInTimeAndAStoppedReadEndsAtOnce) {
    test::SoundServer sound(false);
    sound.exportToEnvironment();
    sound.setSourceSuspended(sound.monitorSource(), true);
    using Clock = std::chrono::steady_clock;

    auto tester = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(tester->open("dshow", "audio=virtual-audio-capturer"), 0);
    auto start = Clock::now();
    EXPECT_FALSE(tester->probe());
    EXPECT_LT(Clock::now() - start, 1500ms) << "the test outlived its bound";
    start = Clock::now();
    tester.reset();
    EXPECT_LT(Clock::now() - start, 500ms) << "dropping the tester waited on the device";

    // A recording that reads it: the stop is obeyed although no read returns.
    auto capture = std::make_shared<RawAudioCapture>();
    ASSERT_EQ(capture->open("dshow", "audio=" + sound.monitorSource().toUtf8()), 0);
    capture->start();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(capture->queuedChunks(), 0u) << "a suspended source delivered sound";
    start = Clock::now();
    capture->requestStop();
    capture->join();
    EXPECT_LT(Clock::now() - start, 1000ms) << "the stop waited on the device";
    EXPECT_FALSE(capture->started());
    sound.setSourceSuspended(sound.monitorSource(), false);
}

}  // namespace
}  // namespace tavrisk
