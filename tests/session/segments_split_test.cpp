// Splitting a real recording by size and by time, the automatic stop after a
// set duration and at a scheduled end: which files come out, and what the
// report and its manifest say about them.
#include "segments_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tavrisk::test {
namespace {

using Splits = SegmentsTest;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

TEST_F(Splits, SizeSplitKeepsEveryFilePlayableAndReportedWithItsHash) {
    changeSettings(*session, [&](SessionSettings& s) {
        s.splitBySize = true;
        s.maxSingleFileSize = 2;  // cut at 1 MB
    });
    startInto("size.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    const QString first = session->outputPath();
    ASSERT_TRUE(spinUntil([this] { return session->segmentNumber() >= 3; }, 60000))
        << "files so far: " << session->segmentNumber();
    EXPECT_EQ(logCount("按大小切分视频文件"), 2);
    const QString last = session->outputPath();
    spin(1000);
    session->stopRecording();
    session->joinFinishingThreads();

    const QString base = first.left(first.size() - 4);
    EXPECT_EQ(last, base + "_2.mkv");
    const QStringList files{first, base + "_1.mkv", last};
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const qint64 size = QFileInfo(files[i]).size();
        if (i < 2) {  // cut once they reached one megabyte, not much later
            EXPECT_GE(size, 1024 * 1024);
            EXPECT_LT(size, 1024 * 1024 * 3 / 2);
        }
        const MediaInfo info = probeMedia(files[i]);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.videoCodec, "h264");
        EXPECT_GT(info.durationSec, 0.5);
    }

    // Every file is in the report with the hash of what is on disk, and the
    // manifest beside it checks out.
    QFile report(last + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QString::fromUtf8("生成视频文件总数：3 ,")));
    for (const QString& f : files) {
        const QString line = text.section(f, 1, 1).section('\n', 0, 0);
        EXPECT_TRUE(line.contains(sha256Of(f))) << f.toStdString();
    }
    QByteArray out;
    const QString manifest = QFileInfo(last + ".sha256").fileName();
    QProcess check;
    check.setWorkingDirectory(dir);
    check.start("sha256sum", {"-c", manifest});
    ASSERT_TRUE(check.waitForFinished(30000));
    out = check.readAllStandardOutput();
    EXPECT_EQ(check.exitCode(), 0) << out.toStdString();
    // The three videos and the recording's audit log.
    EXPECT_EQ(out.count(": OK"), 4) << out.toStdString();
    EXPECT_TRUE(out.contains(QFileInfo(files[0]).fileName().toUtf8() + ".audit.jsonl: OK")) << out.toStdString();
}

struct DurationCase {
    const char* label;
    bool commandLine;
    bool reachTimeStop;
    bool scheduledEnd;
    bool stops;
};

// One recorded hour with a one-hour limit: a stop only in graphical mode
// with the stop asked for and no scheduled end; otherwise a split each hour.
TEST_F(Splits, AnHourIntoTheFileSplitsOrStopsByMode) {
    const DurationCase cases[] = {
        {"graphical, stop at the limit", false, true, false, true},
        {"graphical, no stop asked", false, false, false, false},
        {"command line never stops by duration", true, true, false, false},
        {"a scheduled end decides the end", false, true, true, false},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.label);
        newSession();
        markLog();
        changeSettings(*session, [&](SessionSettings& s) {
            s.splitByTime = true;
            s.maxSingleFileTime = 1;
            s.reachTimeStop = c.reachTimeStop;
        });
        session->setCommandLineMode(c.commandLine);
        session->setScheduledEnd(c.scheduledEnd, clock.wallNow().addDays(1));
        startInto("hour.mkv");
        ASSERT_EQ(session->state(), SessionState::Recording);
        const QString first = session->outputPath();
        spin(800);
        // The file's run began almost an hour ago: a second short, nothing yet.
        session->backdateSegmentStart((3599LL - 1) * kNsPerSecond);
        spin(400);
        ASSERT_EQ(session->segmentNumber(), 1);
        ASSERT_EQ(session->state(), SessionState::Recording);

        session->backdateSegmentStart(2 * kNsPerSecond);
        spin(400);
        if (c.stops) {
            EXPECT_EQ(session->state(), SessionState::Stopped);
            EXPECT_EQ(logCount("[done] 达到了指定时长自动结束录制"), 1);
            EXPECT_EQ(trayCount("达到了指定时长自动结束录制"), 1);
            continue;
        }
        EXPECT_EQ(session->state(), SessionState::Recording);
        EXPECT_EQ(session->segmentNumber(), 2);
        EXPECT_EQ(session->outputPath(), first.left(first.size() - 4) + "_1.mkv");
        // The next hour counts from the split, and splits again.
        spin(3300);  // the first switch settles
        session->backdateSegmentStart(3600 * kNsPerSecond);
        spin(400);
        EXPECT_EQ(session->state(), SessionState::Recording);
        EXPECT_EQ(session->segmentNumber(), 3);
        EXPECT_EQ(logCount("按时长切分视频文件"), 2);
        EXPECT_EQ(trayCount("达到了指定时长自动结束录制"), 0);
        EXPECT_EQ(logCount("阻塞"), 0);
        EXPECT_EQ(probeMedia(first).videoCodec, "h264");
    }
}

TEST_F(Splits, PausedTimeNeverCountsTowardsTheLimit) {
    changeSettings(*session, [&](SessionSettings& s) {
        s.splitByTime = true;
        s.maxSingleFileTime = 1;
        s.reachTimeStop = true;
    });
    startInto("paused.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    spin(500);
    session->pauseRecording();
    clock.shiftMs += 2 * 3600 * 1000;
    session->resumeRecording();
    spin(600);
    EXPECT_EQ(session->state(), SessionState::Recording);
    EXPECT_EQ(session->segmentNumber(), 1);
    // Half a second recorded before the pause: the hour is reached once the
    // run after the resume has lasted the rest of it.
    session->backdateSegmentStart(3598 * kNsPerSecond);
    spin(400);
    EXPECT_EQ(session->state(), SessionState::Recording);
    session->backdateSegmentStart(2 * kNsPerSecond);
    spin(400);
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_EQ(logCount("阻塞"), 0);
}

TEST_F(Splits, ScheduledEndPassedWhilePausedStopsAtTheFirstTickAfterTheResume) {
    session->setScheduledEnd(true, clock.wallNow().addDays(1));
    startInto("scheduled.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    session->setScheduledEnd(true, clock.wallNow().addSecs(2));
    spin(600);
    EXPECT_EQ(session->state(), SessionState::Recording);
    session->pauseRecording();
    spin(2600);  // the end time passes meanwhile
    EXPECT_EQ(session->state(), SessionState::Paused);
    EXPECT_EQ(logCount("定时任务达到了结束时间"), 0);

    session->resumeRecording();
    spin(300);  // one tick is 200 ms
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_EQ(logCount("[done] 定时任务达到了结束时间，自动结束录制"), 1);
    EXPECT_EQ(trayCount("定时任务达到了结束时间，自动结束录制"), 1);
    EXPECT_FALSE(session->endTimeEnabled());
}

}  // namespace
}  // namespace tavrisk::test
