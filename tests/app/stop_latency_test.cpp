// A stop takes effect promptly however many recordings share the machine:
// each run, stopped while the others still record, has closed its file,
// written its report and exited soon after its -stop returned.
#include "ProgramRuns.h"

#include "Instrumented.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <vector>

namespace tavrisk::test {
namespace {

TEST_F(ProgramRuns, StopTakesEffectPromptlyUnderManyParallelRecordings) {
    constexpr int kRuns = 10;
    constexpr int kRecordSeconds = 6;
    // What a loaded encoder may still have queued, and the report's hashing.
    const qint64 kPromptMs = qint64(5000 * kSlowdown);
    XDisplay screen(640, 480);
    screen.exportToEnvironment();
    screen.startMovingContent(480, 360);
    std::vector<std::unique_ptr<ProgramCopy>> runs;
    for (int i = 0; i < kRuns; ++i) {
        const QString id = QString("parallel-%1").arg(i);
        runs.push_back(std::make_unique<ProgramCopy>(id, sockets));
        runs.back()->start(recording(id) + QStringList{"-videoFrameRate", "30"});
    }
    for (const auto& run : runs)
        ASSERT_TRUE(run->waitForLog(gbk("-----开始录制-----"), 30000));
    QThread::sleep(kRecordSeconds);
    // One at a time, so that every stop is measured while the rest still record.
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE(i);
        const QString id = QString("parallel-%1").arg(i);
        ASSERT_EQ(ProgramCopy(id + "-stopper", sockets).run({"-stop", "-instanceId", id}), 0);
        QElapsedTimer sinceStop;
        sinceStop.start();
        ASSERT_TRUE(runs[i]->waitForExit(60000));
        EXPECT_LT(sinceStop.elapsed(), kPromptMs) << "the stop took effect late";
        EXPECT_EQ(runs[i]->exitCode(), 0) << runs[i]->standardError().toStdString();
        const QString video = videos + "/" + id + ".mkv";
        EXPECT_GT(probeMedia(video).durationSec, kRecordSeconds - 1.0);
        EXPECT_TRUE(QFileInfo::exists(video + ".log.txt"));
    }
}

}  // namespace
}  // namespace tavrisk::test
