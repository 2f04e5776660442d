// Faults a long recording survives, each against the real thing: a worker
// that stops delivering, a sound source that goes quiet, a disk that fills
// up, an RTMP server that goes away and comes back.
#include "segments_fixture.h"

#include "engine/Encoder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/mount.h>

#include <cstdio>

namespace tavrisk::test {
namespace {

using Faults = SegmentsTest;

const char* const kFileRestarted =
    "检测到过去的20s内无法正常捕获视频或者音频，已保存视频并且自动开启了新的视频录制";


QMap<QString, QString> hashesOf(RecordingSession& s) {
    std::lock_guard<std::mutex> guard(s.hashLock);
    return s.segmentHashes.value(s.recordingSerial);
}

TEST_F(Faults, WatchdogRestartsAfterTwentyWholeSecondsAndLeavesNewWorkersAloneForThree) {
    startInto("stall.mkv");
    ASSERT_EQ(session->state, SessionState::Recording);
    const QString first = session->outputPath;
    spin(1000);
    markLog();

    // The encoder really stops writing; then 21 seconds pass at once.  (A
    // running worker would stamp new activity within milliseconds of the jump
    // and hide it from the watchdog's next tick.)
    session->encoder->paused = true;
    spin(100);
    clock.shiftMs += 21 * 1000;
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber >= 2; }, 15000));
    EXPECT_EQ(session->segmentNumber, 2);
    EXPECT_EQ(stallLines(), 1);
    EXPECT_EQ(trayCount(kFileRestarted), 1);
    EXPECT_TRUE(session->switching);

    // The new encoder gives up at once: still nothing while it settles ...
    ASSERT_TRUE(spinUntil([this] { return session->switchSettleDeadline != 0; }, 5000));
    session->encoder->stopRequested = true;
    spin(1500);
    EXPECT_EQ(session->segmentNumber, 2);
    EXPECT_EQ(stallLines(), 1);
    // ... and a second restart once the 3 seconds are over.
    clock.shiftMs += 2000;
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber == 3; }, 5000));
    EXPECT_EQ(logCount("编码线程阻塞"), 2);
    EXPECT_EQ(session->state, SessionState::Recording);

    spin(1000);
    const QString last = session->outputPath;
    session->stopRecording();
    session->joinFinishingThreads();
    const QMap<QString, QString> hashes = hashesOf(*session);
    ASSERT_EQ(hashes.size(), 3);
    EXPECT_EQ(hashes.value(first), sha256Of(first));
    EXPECT_TRUE(hashes.contains(last));
    EXPECT_TRUE(probeMedia(first).ok);
}

TEST_F(Faults, SoundSourceThatStopsDeliveringGetsOneRestartIntoANewFile) {
    startInto("quiet.mkv");
    ASSERT_EQ(session->state, SessionState::Recording);
    if (!session->audioEnabled)
        GTEST_SKIP() << "the sound server gave this recording no sound";
    const QString first = session->outputPath;
    spin(2000);
    markLog();
    environment->sound.setSourceSuspended(environment->sound.monitorSource(), true);
    spin(1000);
    // Most of the 21 seconds pass at once; the rest in real time, in which
    // only the workers that really stopped fall behind.
    clock.shiftMs += 17 * 1000;
    const bool restarted = spinUntil([this] { return session->segmentNumber == 2; }, 15000);
    environment->sound.setSourceSuspended(environment->sound.monitorSource(), false);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(stallLines(), 1);
    EXPECT_EQ(trayCount(kFileRestarted), 1);
    spin(3000);
    EXPECT_EQ(session->segmentNumber, 2) << "a second restart within 3 seconds";
    EXPECT_EQ(stallLines(), 1);
    ASSERT_EQ(session->state, SessionState::Recording);

    const QString last = session->outputPath;
    spin(1500);
    session->stopRecording();
    session->joinFinishingThreads();
    QFile report(last + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    for (const QString& f : {first, last}) {
        EXPECT_TRUE(text.contains(f + " ")) << f.toStdString();
        EXPECT_TRUE(text.contains(sha256Of(f))) << f.toStdString();
        EXPECT_EQ(probeMedia(f).videoCodec, "h264") << f.toStdString();
    }
}

// A small tmpfs mounted for the test and unmounted after it.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path, int megabytes) : path_(path) {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
        mounted_ = ::mount("tmpfs", path.toUtf8().constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(path_.toUtf8().constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString path_;
    bool mounted_ = false;
};

TEST_F(Faults, FullDiskRestartsAndKeepsTheBytesWrittenInAPlayableHashedFile) {
    SmallDisk disk(dir + "/disk", 2);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    session->outputPath = dir + "/disk/full.mkv";
    session->recordScreen(0);
    ASSERT_EQ(session->state, SessionState::Recording);
    const QString first = session->outputPath;
    markLog();
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber == 2; }, 90000))
        << "the disk never filled: " << QFileInfo(first).size() << " bytes";
    EXPECT_GE(logCount("编码线程阻塞"), 1);
    EXPECT_EQ(trayCount(kFileRestarted), 1);
    EXPECT_TRUE(view.boxes.isEmpty());
    session->stopRecording();
    session->joinFinishingThreads();
    EXPECT_EQ(session->state, SessionState::Stopped);

    const qint64 kept = QFileInfo(first).size();
    const MediaInfo info = probeMedia(first);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    QByteArray err;
    EXPECT_EQ(runProgram("ffmpeg", {"-v", "error", "-i", first, "-f", "null", "-"}, nullptr, &err), 0);
    EXPECT_EQ(hashesOf(*session).value(first), sha256Of(first));
    std::printf("full disk: %lld bytes kept of a 2 MiB disk, %.2f s of video\n", kept,
                lastPacketSeconds(first));
    RecordProperty("bytes_kept", QString::number(kept).toStdString());
}

TEST_F(Faults, StreamReconnectsOnceASecondAndResumesWhenTheServerIsBack) {
    RtmpServer rtmp;
    session->outputMode = 1;
    session->settings.rtmpServer = rtmp.url("resume");
    session->recordScreen(0);
    ASSERT_EQ(session->state, SessionState::Recording);
    spin(3000);
    markLog();
    rtmp.stop();
    ASSERT_TRUE(spinUntil([this] { return trayCount("已与流服务器断开连接,正在重新连接...") == 1; }, 30000));
    EXPECT_EQ(stallLines(), 1);
    const auto lost = session->encoder;

    spin(5000);
    const int attempts = logCount("couldn't open rtmp://");
    EXPECT_GE(attempts, 4);
    EXPECT_LE(attempts, 6);
    EXPECT_EQ(session->state, SessionState::Recording);
    EXPECT_TRUE(session->switching);

    rtmp.start();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(spinUntil([&] { return session->encoder != lost; }, 10000));
    const double resumedAfter = back.elapsed() / 1000.0;
    spin(4000);
    session->stopRecording();
    session->joinFinishingThreads();
    rtmp.stop();

    // The server holds one recording per publish: the one after its return
    // carries the resumed stream.
    const QStringList files = rtmp.recordings("resume");
    ASSERT_GE(files.size(), 2) << "the server saw no second publish";
    QString seen;
    bool resumed = false;
    for (const QString& f : files.mid(1)) {
        const QString path = QFileInfo(f).isAbsolute() ? f : rtmp.recordDir() + "/" + f;
        const MediaInfo info = probeMedia(path);
        seen += f + " " + QString::number(QFileInfo(path).size()) + " " + QString::number(info.durationSec) + "; ";
        resumed = resumed || (info.ok && info.videoCodec == "h264" && info.durationSec > 2.0);
    }
    EXPECT_TRUE(resumed) << seen.toStdString();
    std::printf("stream resumed %.2f s after the server came back (%d attempts in 5 s down)\n",
                resumedAfter, attempts);
    RecordProperty("resume_seconds", QString::number(resumedAfter).toStdString());
}

}  // namespace
}  // namespace tavrisk::test
