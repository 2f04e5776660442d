// The evidence summary of long recordings: an hour of 1080p within its time
// goal, and a summary killed half-way that leaves the report, the manifest
// and the video exactly as they were.
#include "session/EvidenceSummary.h"
#include "session/HashReport.h"
#include "recording/HashedFiles.h"

#include "summary_checks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LongSummary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "evidence_summary_long_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        QFontDatabase::addApplicationFont(qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/msyh.ttc");
        source = new QString(test::makeScratchDir("summary-long") + "/hour.mkv");
        test::makeLongVideo(*source, 60);
    }
    static void TearDownTestSuite() {
        QFile::remove(*source);
        delete source;
    }
    // A copy of the hour in a folder of the test's own.
    QString freshCopy(const QString& label) {
        const QString path = test::makeScratchDir(label) + QString::fromUtf8("/一小时.mkv");
        EXPECT_EQ(test::runProgram("cp", {"--reflink=auto", *source, path}), 0);
        return path;
    }
    static inline QString* source = nullptr;
};

// An hour of 1080p: under ten seconds, at most 20 pages of pictures, the
// digest in its text.
TEST_F(LongSummary, AnHourOf1080pWithinTenSeconds) {
    const QString video = freshCopy("summary-hour");
    SummaryFacts facts;
    facts.lastPath = video;
    facts.programVersion = "1.8.0.1199";
    facts.start = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0));
    facts.recordedMs = probeDuration(video) * 1000;
    ASSERT_GE(facts.recordedMs, 3'599'000);
    facts.end = facts.start.addMSecs(facts.recordedMs);
    const QString hash = hashFile(video);
    facts.files.push_back({video, hash, QFileInfo(video).size()});

    QElapsedTimer timer;
    timer.start();
    QString error;
    ASSERT_TRUE(writeEvidenceSummary(facts, &error)) << error.toStdString();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("summary of an hour of 1080p: %.2f s\n", seconds);
    EXPECT_LT(seconds, 10.0);

    const QString pdf = summaryPdfPath(video);
    const int pages = test::pdfPages(pdf);
    EXPECT_GT(pages, 2);
    EXPECT_LE(pages, 1 + kSummaryMaxSheetPages);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(hash));
    EXPECT_TRUE(text.contains(QString::fromUtf8("每 10 秒一张")));
    // Pictures in the file's order, none twice, the last within the hour.
    // Each 20-second piece starts a group of pictures and starts another
    // at 16.7 s: one picture at each is as near one every 10 s as goes
    // without decoding whole groups.
    const QList<int> captions = test::captionSeconds(text);
    EXPECT_EQ(captions.size(), 360);
    for (int i = 1; i < captions.size(); ++i)
        ASSERT_GT(captions[i], captions[i - 1]) << "picture " << i;
    EXPECT_LT(captions.last(), 3600);
}

// The summary runs after the report is in place: killing the process in
// the middle of it changes none of the report, the manifest or the video,
// and leaves no summary or part of one.
TEST_F(LongSummary, KilledSummaryLeavesReportManifestAndVideoUntouched) {
    const QString video = freshCopy("summary-killed");
    const QString folder = QFileInfo(video).absolutePath();
    const QByteArray videoHash = hashFile(video).toLatin1();
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/summary_child", {video});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("summary\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(30000);
        said += child.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("summary\n")) << "the child ended before its summary: " << child.exitCode();
    const QByteArray report = contentOf(video + ".log.txt");
    const QByteArray manifest = contentOf(video + ".sha256");
    ASSERT_FALSE(report.isEmpty());
    ASSERT_FALSE(manifest.isEmpty());
    // Well into the pictures, far from their end (an hour, one a second).
    QThread::msleep(1500);
    ASSERT_EQ(child.state(), QProcess::Running) << "the summary ended before the kill";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(contentOf(video + ".log.txt"), report);
    EXPECT_EQ(contentOf(video + ".sha256"), manifest);
    EXPECT_EQ(hashFile(video).toLatin1(), videoHash);
    EXPECT_TRUE(manifest.startsWith(videoHash));
    QProcess check;
    check.setWorkingDirectory(folder);
    check.start("sha256sum", {"-c", video + ".sha256"});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QString name = QFileInfo(video).fileName();
    EXPECT_EQ(left, (QStringList{name, name + ".log.txt", name + ".sha256"}));
}

}  // namespace
}  // namespace tavrisk
