// A recording program that takes a fatal signal leaves a crash report in its
// data directory and still ends by that signal.
#include "ProgramRuns.h"

#include <QDir>

#include <csignal>

namespace tavrisk::test {
namespace {

using CrashedRuns = ProgramRuns;

TEST_F(CrashedRuns, FatalSignalLeavesAReportInTheDataDirectory) {
    ProgramCopy recorder("crashed", sockets);
    recorder.start(recording("crashed"));
    ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
    recorder.signal(SIGSEGV);
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_TRUE(recorder.crashed());
    const QStringList reports = QDir(recorder.dataDirectory()).entryList({"*.dmp"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << QDir(recorder.dataDirectory()).entryList().join(' ').toStdString();
    EXPECT_TRUE(reports[0].startsWith("1.8.0.1199-"));
    const QByteArray report = readAll(recorder.dataDirectory() + reports[0]);
    EXPECT_TRUE(report.contains("signal: 11 (SIGSEGV)\n"));
    EXPECT_TRUE(report.contains("tavrisk"));  // the memory map names the program
}

}  // namespace
}  // namespace tavrisk::test
