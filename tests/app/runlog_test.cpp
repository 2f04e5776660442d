/*
 * Runs a separate writer program for each log scenario and compares the bytes of the log it leaves
 * with what that scenario should produce. The writer pins the wall clock, so every line starts
 * with the same stamp and every run derives the same file name. runScenario hands the writer the
 * data directory and the scenario words, then reads back the path it prints. The cases cover mixed
 * encodings, many threads, repeat counting, writes after closing, name clashes, a link at the name
 * and a directory that cannot be made.
 */
#include "TestFiles.h"
#include "base/GbkText.h"
#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tavrisk::test::gbk;
using tavrisk::test::readAll;

// The name a run opens under the writer's fixed clock; later runs in the same second take a
// numbered suffix.
const QString kLogName = "SRLog_20240105093012.txt";
// Prefix of every line: the fixed time and one space, before the bracketed level.
const QByteArray kStamp = "2024-01-05 09:30:12 ";

// Runs one scenario; returns the writer's exit code and the log path it reports.
int runScenario(const QString& dataDir, const QStringList& scenario, QString* logPath = nullptr) {
    QByteArray out;
    const int code = tavrisk::test::runProgram(RUNLOG_WRITER, QStringList{dataDir} + scenario, &out);
    // Trimming drops the line break the writer prints after the path.
    if (logPath)
        *logPath = QString::fromUtf8(out.trimmed());
    return code;
}

TEST(RunLog, PiecesKeepTheirEncodingsSideBySide) {
    const QString dir = tavrisk::test::makeScratchDir("runlog") + "/not/yet/there/";
    QString path;
    ASSERT_EQ(runScenario(dir, {"mixed"}, &path), 0);
    EXPECT_EQ(path, dir + kLogName);  // the missing directories were made
    // Narrow literals come out as GBK, while QString and Utf8Text come out as UTF-8 and raw byte
    // arrays unchanged, so one line may mix both encodings. The raw array keeps its zero byte, and
    // numbers print in decimal down to the 64-bit minimum.
    const QList<QByteArray> expected = {
        kStamp + "[info] " + gbk("程序所在路径: ") + QByteArray("/tmp/录像 目录"),
        kStamp + "[notice] read error -5 on " + QByteArray("\xff\x00raw", 5),
        kStamp + "[warning] " + QByteArray("最小化远程桌面操作提醒"),
        kStamp + "[err] " + QByteArray("屏幕录像_1.mkv") + gbk(" 文件不存在"),
        kStamp + "[info] " + gbk("宽: ") + "1920" + gbk(" 高: ") + "1080 x: -1920 y: -9223372036854775808",
    };
    QByteArray whole;
    for (const QByteArray& line : expected)
        whole += line + "\n";
    EXPECT_EQ(readAll(path), whole);
    EXPECT_NE(gbk("程序所在路径: "), QByteArray("程序所在路径: "));  // GBK really differs from UTF-8
}

TEST(RunLog, LinesFromManyThreadsStayWhole) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-threads");
    QString path;
    ASSERT_EQ(runScenario(dir, {"threads"}, &path), 0);
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 8 * 400 + 1);  // the text ends with a line break
    EXPECT_TRUE(lines.last().isEmpty());
    // The backreference demands 200 copies of one letter, so a line cut short or spliced with
    // another thread's fails.
    const QRegularExpression shape(QStringLiteral("^2024-01-05 09:30:12 \\[info\\] 线程 (\\d) 行 (\\d+) ([a-h])\\3{199}$"));
    QSet<QString> seen;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString line = tavrisk::fromGbk(lines[i]);
        const QRegularExpressionMatch match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << "line " << i << ": " << lines[i].left(80).toStdString();
        // The padding letter minus 'a' must equal the thread number: thread 3 writes 'd'.
        EXPECT_EQ(match.captured(3).at(0).unicode() - 'a', match.captured(1).toInt());
        seen.insert(match.captured(1) + ":" + match.captured(2));
    }
    EXPECT_EQ(seen.size(), 8 * 400);  // every line arrived once
}

TEST(RunLog, RepeatedLinesOfOneThreadAreCounted) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-repeats");
    QString path;
    ASSERT_EQ(runScenario(dir, {"repeats"}, &path), 0);
    const QByteArray audio = kStamp + "[notice] read audio stream failed";
    const QByteArray video = kStamp + "[notice] read video stream failed, code: ";
    // Per thread, the first two identical lines are written and the rest fold into one counted
    // line. Five audio failures give two lines plus a count of 3 (5 − 2), and the final thousand
    // give two lines plus 998.
    const QByteArray expected = audio + "\n" + audio + "\n" + audio + " (repeated 3 times)\n" +
                                kStamp + "[info] other\n" +
                                audio + "\n" + audio + "\n" +  // a pair stays as it is
                                video + "-5\n" + video + "-5\n" +
                                video + "-11\n" + video + "-11\n" +  // from two threads
                                audio + "\n" + audio + "\n" + audio + " (repeated 998 times)\n";  // counted until close
    EXPECT_EQ(readAll(path), expected);
}

TEST(RunLog, WritesAfterCloseAreDropped) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-close");
    QString path;
    ASSERT_EQ(runScenario(dir, {"after-close"}, &path), 0);
    // Lines logged after closeRunLog, from any thread or as a lone piece, leave the file as it
    // was.
    EXPECT_EQ(readAll(dir + "/" + kLogName), kStamp + "[info] before close\n");
}

// Runs that start in the same second, one after another or all at once, keep
// a file each; nothing of one run lands in another's file.
TEST(RunLog, RunsWithinTheSameSecondKeepAFileEach) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-same");
    // The first line is longer, so a second run writing over the same file would leave part of it
    // behind.
    ASSERT_EQ(runScenario(dir, {"single", "first run with a longer line"}), 0);
    ASSERT_EQ(runScenario(dir, {"single", "second"}), 0);
    EXPECT_EQ(readAll(dir + "/" + kLogName), kStamp + "[info] first run with a longer line\n");
    EXPECT_EQ(readAll(dir + "/SRLog_20240105093012_1.txt"), kStamp + "[info] second\n");

    const QString crowd = tavrisk::test::makeScratchDir("runlog-crowd");
    constexpr int kRuns = 12;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(RUNLOG_WRITER, {crowd, "single", QStringLiteral("run %1").arg(i)});
    }
    for (auto& run : runs)
        ASSERT_TRUE(run->waitForFinished(20000) && run->exitCode() == 0);
    QSet<QByteArray> contents;
    const QStringList files = QDir(crowd).entryList(QDir::Files);
    for (const QString& file : files)
        contents.insert(readAll(crowd + "/" + file));
    // One file per run, together with matching sets of contents, means no run shared or split a
    // file.
    EXPECT_EQ(files.size(), kRuns);
    QSet<QByteArray> expected;
    for (int i = 0; i < kRuns; ++i)
        expected.insert(kStamp + "[info] run " + QByteArray::number(i) + "\n");
    EXPECT_EQ(contents, expected);
}

// A name taken by a link leads nowhere else: the run passes over it.
TEST(RunLog, LinkAtTheNameIsPassedOver) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-link");
    const QString target = dir + "/elsewhere.txt";
    // The log name becomes a link to a file that does not exist yet.
    ASSERT_TRUE(QFile::link(target, dir + "/" + kLogName));
    ASSERT_EQ(runScenario(dir, {"single", "kept apart"}), 0);
    // The target never appears, so the link was not followed and the line went to the suffixed
    // name.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(readAll(dir + "/SRLog_20240105093012_1.txt"), kStamp + "[info] kept apart\n");
}

TEST(RunLog, UncreatableFileIsSilentlySkipped) {
    const QString dir = tavrisk::test::makeScratchDir("runlog-blocked");
    QFile blocker(dir + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a directory must be made; the writer must still exit 0.
    ASSERT_EQ(runScenario(dir + "/blocker/logs", {"mixed"}), 0);
    // Only the blocker remains, so nothing was written elsewhere.
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"blocker"});
}

}  // namespace
