// Crash reports: a child program faults on purpose and the test looks at the
// report it leaves, at its exit status, and at what happens under a debugger.
#include "TestServices.h"
#include "TestFiles.h"
#include "platform/CrashReportText.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tavrisk::test {
namespace {

const char kReportPattern[] = R"(^1\.8\.0\.1199-\d{8}-\d{6}\.dmp$)";

int spawn(const std::vector<std::string>& arguments, pid_t* pid) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// Runs a program and returns its wait status (-1 when it did not start).
int waitStatusOf(const std::vector<std::string>& arguments) {
    pid_t pid = 0;
    if (spawn(arguments, &pid) != 0)
        return -1;
    return waitFor(pid);
}

std::vector<std::string> child(const QString& dir, const char* where, const char* fault, const char* name) {
    return {CRASH_CHILD, (dir + '/').toStdString(), where, fault, name};
}

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString reportName(const QDateTime& t) {
    return "1.8.0.1199-" + t.toString("yyyyMMdd-HHmmss") + ".dmp";
}

TEST(CrashReportName, CalendarFromSecondsTable) {
    struct Case {
        long long seconds;
        CivilTime expected;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},       // leap day of a century leap year
        {1704447012, {2024, 1, 5, 9, 30, 12}},
        {1735689599, {2024, 12, 31, 23, 59, 59}},  // last second of a leap year
        {4107542400, {2100, 3, 1, 0, 0, 0}},       // 2100 has no 29 February
        {-1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        const CivilTime t = civilTimeFromSeconds(c.seconds);
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
    }
}

TEST(CrashReportName, FitsOrIsRefusedWithoutOverrun) {
    const CivilTime t{2024, 1, 5, 9, 30, 12};
    const std::string prefix = "/data/1.8.0.1199";
    const std::string whole = prefix + "-20240105-093012.dmp";
    // Exactly enough room (the terminator included), and one byte less.
    for (std::size_t capacity : {whole.size() + 1, whole.size(), std::size_t(8), std::size_t(0)}) {
        SCOPED_TRACE(capacity);
        std::vector<char> buffer(capacity + 16, '#');
        FixedText name(buffer.data(), capacity);
        const bool built = buildCrashReportName(name, prefix.c_str(), t);
        EXPECT_EQ(built, capacity > whole.size());
        EXPECT_EQ(std::string(built ? name.text() : ""), built ? whole : "");
        for (std::size_t i = capacity; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        }
        if (capacity > 0) {
            EXPECT_LT(std::strlen(buffer.data()), capacity);
        }
    }
}

struct FaultCase {
    const char* where;
    const char* fault;
    int signal;
    const char* signalText;
};

class CrashReportFault : public ::testing::TestWithParam<FaultCase> {};

// One report naming the thread and the signal, written whole, and the process
// still ends by that signal.  The overflow rows only work with the thread's
// own handler stack; the starved thread dies of its fault, not of preparing
// for it with no memory left;
// the two out-of-memory rows are the ways the sound library and GLib end a
// process they cannot allocate for.
TEST_P(CrashReportFault, LeavesOneReportAndEndsByTheSignal) {
    const FaultCase c = GetParam();
    const QString dir = makeScratchDir("crash");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const int status = waitStatusOf(child(dir, c.where, c.fault, "cam-faulter"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    const QStringList files = entriesOf(dir);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(kReportPattern).match(files[0]).hasMatch()) << files[0].toStdString();
    EXPECT_GE(files[0], reportName(before));
    EXPECT_LE(files[0], reportName(after));
    const QByteArray report = readAll(dir + '/' + files[0]);
    EXPECT_TRUE(report.contains("signal: " + QByteArray::number(c.signal) + " (" + c.signalText + ")\n"));
    EXPECT_TRUE(report.contains("thread name: cam-faulter\n")) << report.left(400).toStdString();
    EXPECT_TRUE(report.contains("fault address: 0x"));
    EXPECT_TRUE(report.contains("  rip 0x") || report.contains("  pc 0x"));
    EXPECT_TRUE(report.contains("backtrace:\n"));
    EXPECT_TRUE(report.contains("crash_child"));  // the backtrace or the maps name the program
    EXPECT_TRUE(report.contains("[stack]"));       // the copied memory map
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashReportFault,
                         ::testing::Values(FaultCase{"worker", "segv", SIGSEGV, "SIGSEGV"},
                                           FaultCase{"worker", "overflow", SIGSEGV, "SIGSEGV"},
                                           FaultCase{"main", "overflow", SIGSEGV, "SIGSEGV"},
                                           FaultCase{"worker", "bus", SIGBUS, "SIGBUS"},
                                           FaultCase{"worker", "fpe", SIGFPE, "SIGFPE"},
                                           FaultCase{"main", "ill", SIGILL, "SIGILL"},
                                           FaultCase{"worker", "abort", SIGABRT, "SIGABRT"},
                                           FaultCase{"starved", "segv", SIGSEGV, "SIGSEGV"},
                                           FaultCase{"worker", "soundoom", SIGQUIT, "SIGQUIT"},
                                           FaultCase{"main", "gliboom", SIGTRAP, "SIGTRAP"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.fault) + "_on_" + info.param.where;
                         });

TEST(CrashReport, MissingDataDirectoryGetsNoneAndTheFaultStillEnds) {
    const QString dir = makeScratchDir("crash");
    const int status = waitStatusOf(child(dir + "/absent", "worker", "segv", "cam-faulter"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(entriesOf(dir).isEmpty());
}

// The debugger passes the fault on to the program, so the handler runs with a
// tracer attached and must leave the fault to it.
TEST(CrashReport, NoneUnderADebugger) {
    const QString dir = makeScratchDir("crash");
    std::vector<std::string> command = {"gdb", "-batch", "-nx", "-ex", "set debuginfod enabled off",
                                        "-ex", "handle SIGSEGV nostop noprint pass", "-ex", "run", "--args"};
    for (const std::string& a : child(dir, "worker", "segv", "cam-faulter"))
        command.push_back(a);
    QByteArray out;
    QByteArray err;
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i)
        args << QString::fromStdString(command[i]);
    runProgram("gdb", args, &out, &err, 120000);
    ASSERT_TRUE(out.contains("terminated with signal SIGSEGV")) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(entriesOf(dir).isEmpty()) << entriesOf(dir).join(' ').toStdString();
}

// Two crashes in one second share a name: the first report stays whole and
// the second does not replace it.  Both children are started ahead and fault
// at set moments 100 ms apart, early in one second.
TEST(CrashReport, TwoWithinASecondKeepTheFirst) {
    const QString dir = makeScratchDir("crash");
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000 + 3;
    const std::string firstAt = std::to_string(second * 1000 + 200);
    const std::string secondAt = std::to_string(second * 1000 + 300);
    std::vector<std::string> first = child(dir, "main", "abort", "first-crash");
    first.push_back(firstAt);
    std::vector<std::string> later = child(dir, "main", "abort", "second-crash");
    later.push_back(secondAt);
    pid_t firstPid = 0;
    pid_t laterPid = 0;
    ASSERT_EQ(spawn(first, &firstPid), 0);
    ASSERT_EQ(spawn(later, &laterPid), 0);
    ASSERT_TRUE(WIFSIGNALED(waitFor(firstPid)));
    ASSERT_TRUE(WIFSIGNALED(waitFor(laterPid)));
    const QStringList files = entriesOf(dir);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_EQ(files[0], reportName(QDateTime::fromSecsSinceEpoch(second)));
    const QByteArray report = readAll(dir + '/' + files[0]);
    EXPECT_TRUE(report.contains("thread name: first-crash\n"));
    EXPECT_TRUE(report.contains("maps:\n"));
}

}  // namespace
}  // namespace tavrisk::test
