// Faults a long recording survives, each against the real thing: a worker
// that stops delivering, a sound source that goes quiet, a disk that fills
// up, an RTMP server that goes away and comes back.
#include "segments_fixture.h"

#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "evidence/AuditChain.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <memory>

namespace tavrisk::test {
namespace {

using Faults = SegmentsTest;

const char* const kFileRestarted =
    "检测到过去的20s内无法正常捕获视频或者音频，已保存视频并且自动开启了新的视频录制";


QMap<QString, QString> hashesOf(RecordingSession& s) {
    return s.fileDigests(s.recordingSerial());
}

TEST_F(Faults, WatchdogRestartsAfterTwentyWholeSecondsAndLeavesNewWorkersAloneForThree) {
    startInto("stall.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    const QString first = session->outputPath();
    spin(1000);
    markLog();

    // The encoder really stops writing; then 21 seconds pass at once.  (A
    // running worker would stamp new activity within milliseconds of the jump
    // and hide it from the watchdog's next tick.)
    session->currentEncoder()->pause();
    spin(100);
    clock.shiftMs += 21 * 1000;
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber() >= 2; }, 15000));
    EXPECT_EQ(session->segmentNumber(), 2);
    EXPECT_EQ(stallLines(), 1);
    EXPECT_EQ(trayCount(kFileRestarted), 1);
    EXPECT_TRUE(session->switching());

    // The new encoder gives up at once: still nothing while it settles ...
    ASSERT_TRUE(spinUntil([this] { return session->switchSettling(); }, 5000));
    session->currentEncoder()->requestStop();
    spin(1500);
    EXPECT_EQ(session->segmentNumber(), 2);
    EXPECT_EQ(stallLines(), 1);
    // ... and a second restart once the 3 seconds are over.
    clock.shiftMs += 2000;
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber() == 3; }, 5000));
    EXPECT_EQ(logCount("编码线程阻塞"), 2);
    EXPECT_EQ(session->state(), SessionState::Recording);

    spin(1000);
    const QString last = session->outputPath();
    session->stopRecording();
    session->joinFinishingThreads();
    const QMap<QString, QString> hashes = hashesOf(*session);
    ASSERT_EQ(hashes.size(), 3);
    EXPECT_EQ(hashes.value(first), sha256Of(first));
    EXPECT_TRUE(hashes.contains(last));
    EXPECT_TRUE(probeMedia(first).ok);

    // The audit log holds both stalls and their restarts, and every file.
    QFile audit(first + ".audit.jsonl");
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const QByteArray log = audit.readAll();
    const ChainCheck chain = checkAuditChain(log);
    EXPECT_EQ(chain.firstBadLine, 0) << chain.problem.toStdString();
    EXPECT_TRUE(chain.terminated);
    EXPECT_EQ(log.count("\"event\":\"stall\""), 2) << log.toStdString();
    EXPECT_EQ(log.count("\"succeeded\":true"), 2) << log.toStdString();
    EXPECT_EQ(chain.closedFiles.size(), 3);
    EXPECT_EQ(chain.closedFiles.value(QFileInfo(first).fileName()), sha256Of(first));
}

TEST_F(Faults, SoundSourceThatStopsDeliveringGetsOneRestartIntoANewFile) {
    startInto("quiet.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    if (!session->audioEnabled())
        GTEST_SKIP() << "the sound server gave this recording no sound";
    const QString first = session->outputPath();
    spin(2000);
    markLog();
    environment->sound.setSourceSuspended(environment->sound.monitorSource(), true);
    spin(1000);
    // Most of the 21 seconds pass at once; the rest in real time, in which
    // only the workers that really stopped fall behind.
    clock.shiftMs += 17 * 1000;
    const bool restarted = spinUntil([this] { return session->segmentNumber() == 2; }, 15000);
    environment->sound.setSourceSuspended(environment->sound.monitorSource(), false);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(stallLines(), 1);
    EXPECT_EQ(trayCount(kFileRestarted), 1);
    spin(3000);
    EXPECT_EQ(session->segmentNumber(), 2) << "a second restart within 3 seconds";
    EXPECT_EQ(stallLines(), 1);
    ASSERT_EQ(session->state(), SessionState::Recording);

    const QString last = session->outputPath();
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

// An output that cannot take the recording: the session notices, restarts
// at most once (a full disk: space may be found in a new file), then stops by
// itself with a failure for whoever started it, keeping what was written.
class OutputFaults : public Faults {
protected:
    // Records into `folder` until the session stops by itself, `fault`
    // (when given) striking two seconds in.
    QString recordUntilItStops(const QString& folder,
                               const std::function<void(const QString& folder, const QString& file)>& fault,
                               int restarts) {
        QDir().mkpath(folder);
        session->setOutputPath(folder + "/out.mkv");
        session->recordScreen(0);
        EXPECT_EQ(session->state(), SessionState::Recording);
        const QString first = session->outputPath();
        markLog();
        if (fault) {
            spin(2000);
            fault(folder, first);
        }
        EXPECT_TRUE(spinUntil([this] { return session->state() == SessionState::Stopped; }, 90000))
            << "still recording into " << session->outputPath().toStdString();
        session->joinFinishingThreads();
        EXPECT_EQ(session->segmentNumber(), 1);  // reset by the stop
        EXPECT_EQ(logCount("编码线程阻塞"), restarts);
        EXPECT_EQ(trayCount(kFileRestarted), restarts);
        EXPECT_EQ(logCount("视频文件无法继续写入，自动结束录制"), 1);
        EXPECT_GE(logCount("视频文件未能正常结束"), 1);
        EXPECT_TRUE(runFailed());
        return first;
    }
};

TEST_F(OutputFaults, LostOutputStopsTheRecordingWithoutARestart) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> fault;
    };
    const Case cases[] = {
        {"file-deleted", [](const QString&, const QString& file) { QFile::remove(file); }},
        {"folder-removed", [](const QString& folder, const QString&) { QDir(folder).removeRecursively(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newSession();
        recordUntilItStops(dir + "/" + c.name, c.fault, 0);
        session->joinFinishingThreads();
        // Where the audit log survives, it names the fault.
        QFile audit(dir + "/" + c.name + "/out.mkv.audit.jsonl");
        if (audit.open(QIODevice::ReadOnly)) {
            const QByteArray log = audit.readAll();
            EXPECT_EQ(log.count("\"event\":\"outputFault\""), 1) << log.toStdString();
            EXPECT_TRUE(log.contains("\"reason\":\"output fault\"")) << log.toStdString();
            EXPECT_TRUE(checkAuditChain(log).terminated) << log.toStdString();
        } else {
            EXPECT_STREQ(c.name, "folder-removed");
        }
    }
}

// A disk that fills up for real: a small tmpfs, which only root can mount.
TEST_F(OutputFaults, FullDiskStopsTheRecordingAfterItsOneRestart) {
    newSession();
    const QString folder = dir + "/full-disk";
    SmallDisk disk(folder, 2);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a 2 MB tmpfs at " << folder.toStdString()
                     << " (mounting needs root): the full disk is not tried";
    const QString first = recordUntilItStops(folder, nullptr, 1);
    // The bytes that fit are a playable, hashed file; the restart's file
    // never got a byte and is gone; the report could not fit.
    EXPECT_TRUE(probeMedia(first).ok);
    QByteArray err;
    EXPECT_EQ(runProgram("ffmpeg", {"-v", "error", "-i", first, "-f", "null", "-"}, nullptr, &err), 0);
    EXPECT_EQ(hashesOf(*session).value(first), sha256Of(first));
    // The audit log, made at the start, keeps its whole lines up to the fault.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"out.mkv", "out.mkv.audit.jsonl"}));
    QFile audit(folder + "/out.mkv.audit.jsonl");
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const ChainCheck chain = checkAuditChain(audit.readAll());
    EXPECT_EQ(chain.firstBadLine, 0) << chain.problem.toStdString();
    EXPECT_GE(chain.events, 2);
    std::printf("full disk: %lld bytes kept, %.2f s of video\n", QFileInfo(first).size(), lastPacketSeconds(first));
}

int liveThreads() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

// A split whose next file cannot be created (its name would be longer than
// the file system allows) stops the recording, and the inputs that ran
// across the split stop too: their loops return, their threads are joined
// and their queued frames go with them.
TEST_F(Faults, SplitWhoseEncoderCannotOpenStopsAndJoinsEveryInput) {
    spin(500);
    const int idleThreads = liveThreads();
    // 251 characters and ".mkv": the largest name; "_1" does not fit.
    startInto(QString(251, 'n') + ".mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    spin(1500);
    const std::weak_ptr<RawVideoCapture> video = session->currentVideoInput();
    const std::weak_ptr<RawAudioCapture> audio = session->currentAudioInput();
    EXPECT_GT(liveThreads(), idleThreads);

    changeSettings(*session, [&](SessionSettings& s) {
        s.splitBySize = true;
        s.maxSingleFileSize = 1;  // cut at once
    });
    ASSERT_TRUE(spinUntil([this] { return session->state() == SessionState::Stopped; }, 15000));
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().second, QString::fromUtf8("自动切分文件后打开编码器失败\n请手动继续录制"));
    session->joinFinishingThreads();
    EXPECT_TRUE(video.expired()) << "the screen input outlived the failed split";
    EXPECT_TRUE(audio.expired()) << "the sound input outlived the failed split";
    EXPECT_TRUE(spinUntil([&] { return liveThreads() <= idleThreads; }, 5000))
        << liveThreads() << " threads, " << idleThreads << " before the recording";
}

TEST_F(Faults, StreamReconnectsOnceASecondAndResumesWhenTheServerIsBack) {
    RtmpServer rtmp;
    session->setOutputMode(OutputMode::Stream);
    changeSettings(*session, [&](SessionSettings& s) {
        s.rtmpServer = rtmp.url("resume");
    });
    session->recordScreen(0);
    ASSERT_EQ(session->state(), SessionState::Recording);
    spin(3000);
    markLog();
    rtmp.stop();
    ASSERT_TRUE(spinUntil([this] { return trayCount("已与流服务器断开连接,正在重新连接...") == 1; }, 30000));
    EXPECT_EQ(stallLines(), 1);
    const auto lost = session->currentEncoder();

    spin(5000);
    // A second apart, plus what each attempt itself takes (opening the
    // encoders is slow on a loaded machine or under a sanitizer).
    const int attempts = logCount("couldn't open rtmp://");
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 6);
    EXPECT_EQ(session->state(), SessionState::Recording);
    EXPECT_TRUE(session->switching());

    rtmp.start();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(spinUntil([&] { return session->currentEncoder() != lost; }, 10000));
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
