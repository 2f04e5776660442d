// A command-line run in this process, on a real X display with the toolkit
// on it: while it records there is no widget and no window of the toolkit
// at all, and a stop request through its socket ends it with the file and
// its report written.
#include "commandline/CommandLineRun.h"

#include "ShiftedClock.h"
#include "TestServices.h"
#include "app/Server.h"
#include "base/DataDirectory.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

TEST(CommandLineRunTest, RecordsWithoutAnyWidgetUntilAStopRequest) {
    test::XDisplay display(640, 480);
    display.exportToEnvironment();
    // The screen table and the toolkit on the display that is recorded.
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "command_line_run_test";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    setDataDirectory(test::makeScratchDir("command-line-run-data") + "/");
    const QString video = test::makeScratchDir("command-line-run") + "/run.mkv";

    RecordConfig config;
    config.audioDev = QString::fromUtf8("不录制声音");
    config.videoFrameRate = 10;
    config.showFolder = false;
    config.checkUpdate = false;
    CommandLineRequest request;
    request.filePath = video;
    request.instanceId = QStringLiteral("in-process");
    auto server = std::make_unique<Server>(request.instanceId);
    ASSERT_EQ(server->outcome(), Server::Outcome::Listening);
    CommandLineRun run(config, request, std::move(server));
    bool ready = false;
    QObject::connect(&run, &CommandLineRun::readyToExit, [&ready] { ready = true; });

    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo(video).size() > 0; }, 15000)) << "nothing was recorded";
    test::spin(1500);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
    EXPECT_TRUE(QGuiApplication::allWindows().isEmpty());
    EXPECT_FALSE(ready);

    // The connection is the request.
    QLocalSocket stop;
    stop.connectToServer(instanceSocketPath(request.instanceId));
    ASSERT_TRUE(stop.waitForConnected(2000)) << stop.errorString().toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return ready; }, 20000)) << "the run did not end";
    EXPECT_TRUE(run.hasQuit());
    const test::MediaInfo info = test::probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_GT(info.durationSec, 1.0);
    // The report is written before the run says it is over.
    EXPECT_TRUE(QFileInfo::exists(video + ".log.txt"));
    EXPECT_TRUE(QFileInfo::exists(video + ".sha256"));
}

}  // namespace
}  // namespace tavrisk
