// The built program as a user or a driving script meets it: run modes, the
// command-line parser's own reports, and stop requests between processes.
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrisk::test {
namespace {

TEST_F(ProgramRuns, HelpListsEveryOptionWithItsValueName) {
    ProgramCopy program("help", sockets);
    QByteArray out;
    ASSERT_EQ(program.run({"-h"}, &out), 0);
    const QString help = QString::fromUtf8(out).simplified();  // long texts are wrapped
    const char* const expected[] = {
        "filePath <output.mkv>", "output file path", "screenIndex <0>", "which monitor to recored",
        "allScreen <0>", "to recored all monitors", "videoFrameRate <15>", "videoQuality <20>",
        "video quality,range [1,100]", "audioDev <声卡(电脑播放的声音)>", "which aduio dev to record",
        "showTask <true>", "whether to recored task colunm", "watermarkType <1:text; 2: picture>",
        "watermark <hello world>", "add watermark to output video", "maxSingleFileSize <1024>",
        "max single file size, range [1,102400]MB", "maxSingleFileTime <12>",
        "max single file duration, range [1,720]小时", "instanceId <Tavrisk>",
        "program instance id, used for stop", "specify instance id to stop recored", "cmdMode"};
    for (const char* text : expected)
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

TEST_F(ProgramRuns, ParserRejectsBadOptionsBeforeAnyWindow) {
    struct Case { QStringList arguments; const char* message; };
    const Case cases[] = {
        {{"-bogus"}, "Unknown option 'bogus'"},
        {{"--filePath"}, "Missing value after '--filePath'"},
        {{"-videoQuality"}, "Missing value after '-videoQuality'"},
        {{"-cmdMode", "-x"}, "Unknown option 'x'"},
        {{"--x"}, "Unknown option 'x'"},
    };
    ProgramCopy program("bad-options", sockets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QByteArray err;
        const int code = program.run(c.arguments, nullptr, &err);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1);  // ended by itself
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
}

TEST_F(ProgramRuns, StopRequestEndsCommandLineInstance) {
    ProgramCopy recorder("recorder", sockets);
    ProgramCopy stopper("stopper", sockets);
    recorder.start(recording("job7") + QStringList{"-videoQuality", "80"});
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("job7")));
    EXPECT_TRUE(recorder.log().contains(gbk("程序所在路径: ") + recorder.directory().toUtf8() + "\n"));
    EXPECT_TRUE(recorder.log().contains(kStarted));

    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "job7"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.exitCode(), 0);
    const QByteArray log = recorder.log();
    EXPECT_EQ(log.count(kStopRequest), 1);
    EXPECT_TRUE(log.endsWith(kEnded + "\n"));
    // A command-line run never writes the stored settings.
    EXPECT_FALSE(QFile::exists(recorder.dataDirectory() + "SRConfig.json"));
    // The socket and its lock went with it.
    EXPECT_EQ(QDir(sockets + "/tavrisk").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{});
}

TEST_F(ProgramRuns, StopForAnotherIdLeavesTheInstanceRunning) {
    ProgramCopy recorder("recorder-other", sockets);
    ProgramCopy stopper("stopper-other", sockets);
    recorder.start(recording("jobA", "--"));
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("jobA")));
    EXPECT_EQ(stopper.run({"--stop", "--instanceId", "jobB"}), 0);
    EXPECT_EQ(stopper.run({"-stop"}), 0);
    EXPECT_FALSE(recorder.waitForExit(1500));
    EXPECT_FALSE(recorder.log().contains(kStopRequest));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "jobA"}), 0);
    EXPECT_TRUE(recorder.waitForExit(15000));
}

TEST_F(ProgramRuns, GuiInstanceIgnoresStopRequests) {
    ProgramCopy gui("gui", sockets);
    ProgramCopy stopper("stopper-gui", sockets);
    gui.start({});
    ASSERT_TRUE(gui.waitForLog(kStarted));
    QThread::msleep(300);  // let the window finish setting up
    // A GUI instance never listens, under any name.
    EXPECT_FALSE(QFileInfo::exists(sockets + "/tavrisk"));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", ""}), 0);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "Tavrisk"}), 0);
    EXPECT_FALSE(gui.waitForExit(1500));
    EXPECT_FALSE(gui.log().contains(kStopRequest));
}

TEST_F(ProgramRuns, StopWithoutAnyServerExitsAtOnceWithZero) {
    ProgramCopy stopper("stopper-alone", sockets);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "nobody"}), 0);
    EXPECT_EQ(stopper.run({"-stop"}), 0);
    // Stop mode opens no window, so the end marker is never written.
    EXPECT_FALSE(stopper.log().contains(kEnded));
}

// From a terminal or service without any display: help and stop still work.
TEST_F(ProgramRuns, HelpAndStopNeedNoDisplay) {
    ProgramCopy program("headless", sockets);
    program.setHeadless(true);
    QByteArray out;
    EXPECT_EQ(program.run({"-h"}, &out), 0);
    EXPECT_TRUE(out.contains("instanceId")) << out.toStdString();
    EXPECT_EQ(program.run({"-stop", "-instanceId", "nobody"}), 0);
}

// A socket file whose process is gone, as a crash leaves it.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(bytes.size()), sizeof(address.sun_path));
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);  // the file stays, nothing answers
}

TEST_F(ProgramRuns, StaleSocketFileDoesNotBlockANewInstance) {
    QDir().mkpath(sockets + "/tavrisk");
    QFile::setPermissions(sockets + "/tavrisk", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    leaveStaleSocket(instanceSocket(sockets, "crashed"));
    ASSERT_TRUE(QFileInfo::exists(instanceSocket(sockets, "crashed")));
    ProgramCopy recorder("recorder-stale", sockets);
    ProgramCopy stopper("stopper-stale", sockets);
    recorder.start(recording("crashed"));
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("crashed")));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "crashed"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.log().count(kStopRequest), 1);
}

TEST_F(ProgramRuns, NameOfAKilledInstanceCanBeTakenAgain) {
    ProgramCopy killed("recorder-killed", sockets);
    ProgramCopy next("recorder-next", sockets);
    ProgramCopy stopper("stopper-killed", sockets);
    killed.start(recording("reused"));
    ASSERT_TRUE(killed.waitForLog(commandLineLine("reused")));
    killed.kill();  // SIGKILL: socket and lock files stay behind
    ASSERT_TRUE(QFileInfo::exists(instanceSocket(sockets, "reused")));
    next.start(recording("reused"));
    ASSERT_TRUE(next.waitForLog(commandLineLine("reused")));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "reused"}), 0);
    ASSERT_TRUE(next.waitForExit(15000));
    EXPECT_EQ(next.log().count(kStopRequest), 1);
}

TEST_F(ProgramRuns, SecondInstanceUnderALiveIdRefusesToStart) {
    ProgramCopy first("recorder-first", sockets);
    ProgramCopy second("recorder-second", sockets);
    ProgramCopy stopper("stopper-twice", sockets);
    first.start(recording("shared"));
    ASSERT_TRUE(first.waitForLog(commandLineLine("shared")));
    QByteArray err;
    EXPECT_EQ(second.run({"-filePath", videos + "/second.mkv", "-instanceId", "shared"}, nullptr, &err), 2);
    EXPECT_TRUE(err.contains("instance id \"shared\" is in use")) << err.toStdString();
    EXPECT_FALSE(second.log().contains(gbk("-----开始录制-----")));
    EXPECT_TRUE(QDir(videos).entryList({"second*"}, QDir::Files).isEmpty());
    // Starting the second one must not have been taken as a stop request.
    EXPECT_FALSE(first.waitForExit(500));
    EXPECT_FALSE(first.log().contains(kStopRequest));

    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "shared"}), 0);
    EXPECT_TRUE(first.waitForExit(15000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramRuns, UnwritableDataDirectoryRunsWithoutALog) {
    ProgramCopy recorder("recorder-nolog", sockets);
    QFile blocker(recorder.directory() + "/configure");  // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProgramCopy stopper("stopper-nolog", sockets);
    recorder.start(recording("quiet"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(instanceSocket(sockets, "quiet")); }, 15000));
    EXPECT_TRUE(recorder.isRunning());
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "quiet"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(recorder.directory() + "/configure").isFile());
}

}  // namespace
}  // namespace tavrisk::test
