// The recorder killed outright (kill -9) in the middle of a recording, in
// each container: what is on disk must play and hold nearly all of the
// recorded time.
#include "segments_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace tavrisk::test {
namespace {

// The recorder binary is looked up under the build folder named by TAVRISK_BUILD_DIR.
QString program() { return qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/tavrisk"; }

// Not a SegmentsTest: the recorder runs as its own process, with a display and sound server made
// for each container.
class SegmentsKill : public ::testing::TestWithParam<const char*> {};

TEST_P(SegmentsKill, KilledRecorderLeavesAPlayableFileWithNearlyAllRecordedSeconds) {
    // Static, because QCoreApplication keeps argc and argv for as long as it lives, and the one
    // made here outlives this test case.
    static int argc = 1;
    static char name[] = "segments_kill_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    XDisplay display(640, 480);
    // Exported before the recorder starts, so the copied system environment hands the display to
    // it.
    display.exportToEnvironment();
    display.startMovingContent(400, 240, 30);
    SoundServer sound;
    sound.exportToEnvironment();
    sound.startTone(550.0);
    const QString dir = makeScratchDir("segments-kill");
    const QString video = dir + "/killed." + GetParam();

    QProcess recorder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    recorder.setProcessEnvironment(env);
    recorder.start(program(), {"-filePath", video, "-instanceId",
                               "kill-" + QString::number(QCoreApplication::applicationPid()),
                               "-audioDev", QString::fromUtf8("声卡(电脑播放的声音)"),
                               "-videoFrameRate", "15"});
    ASSERT_TRUE(recorder.waitForStarted(10000));
    // The encoder creates the file as the recording starts.
    QElapsedTimer sinceStart;
    // The clock starts once the file exists, so 'recorded' counts from the first write, not from
    // the launch.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(video); }, 20000));
    sinceStart.start();
    spin(20000);
    recorder.kill();  // SIGKILL: no trailer, no flush
    // Read straight after the kill, before waiting for the exit, so the wait is not counted as
    // recorded time.
    const double recorded = sinceStart.elapsed() / 1000.0;
    ASSERT_TRUE(recorder.waitForFinished(10000));
    // A crash exit shows the signal ended the process, not a normal shutdown.
    EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);

    const MediaInfo info = probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    QByteArray err;
    EXPECT_EQ(runProgram("ffmpeg", {"-v", "error", "-i", video, "-f", "null", "-"}, nullptr, &err), 0)
        << err.toStdString();
    const double kept = lastPacketSeconds(video);
    std::printf("kill -9, %s: %.2f s of %.2f s recorded are in the file (%.1f %%)\n", GetParam(), kept, recorded,
                100.0 * kept / recorded);
    RecordProperty("recoverable_seconds", QString::number(kept).toStdString());
    RecordProperty("recorded_seconds", QString::number(recorded).toStdString());
    // With about 20 s recorded, at least 19 s of packets must be in the file.
    EXPECT_GE(kept, 0.95 * recorded);
}

// Each container's extension doubles as the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Containers, SegmentsKill, ::testing::Values("mkv", "mp4", "flv"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tavrisk::test
