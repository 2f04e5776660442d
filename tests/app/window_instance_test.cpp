// One bar per user: a second launch of the window brings the running one's
// bar back and ends, and launches at the same moment leave one bar.  Real
// programs on a display with a tray host, so that a closed bar is withdrawn.
#include "DesktopInput.h"
#include "DesktopNotices.h"
#include "ProgramRuns.h"
#include "XInput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

namespace tavrisk::test {
namespace {

const QString kBarTitle = QString::fromUtf8("屏幕录制");

class WindowInstance : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new XDisplay(1280, 720); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        sockets = makeScratchDir("window-sockets");
        // Short enough for socket addresses wherever the build is, so that
        // the window's socket is where the test looks for it.
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        trayHost = std::make_unique<TrayHost>(display());
    }
    static QString display() { return display_->name(); }
    void prepare(ProgramCopy& copy) {
        QDir().mkpath(copy.dataDirectory());
        QFile settings(copy.dataDirectory() + "SRConfig.json");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{"checkUpdate", false}}).toJson());
        settings.close();
        copy.setDesktop(display());
        copy.setVariable("XDG_RUNTIME_DIR", runtime.path());
    }
    int barsShown() const { return windowsTitled(display(), kBarTitle).size(); }

    QString sockets;
    QTemporaryDir runtime{"/tmp/tavrisk-test-XXXXXX"};
    std::unique_ptr<TrayHost> trayHost;
    static inline XDisplay* display_ = nullptr;
};

TEST_F(WindowInstance, SecondLaunchShowsTheFirstBarAndEnds) {
    ProgramCopy first("window-first", sockets);
    ProgramCopy second("window-second", sockets);
    prepare(first);
    prepare(second);
    first.start({});
    const unsigned long bar = waitForWindow(display(), kBarTitle);
    ASSERT_NE(bar, 0ul);
    ASSERT_FALSE(trayHost->waitForIcon().isNull());
    // Closed with a tray: withdrawn, as the tray icon can bring it back.
    ASSERT_TRUE(requestClose(display(), bar));
    ASSERT_TRUE(waitUntil([&] { return barsShown() == 0; }, 10000));

    // Anything but the one request is noted and dropped.
    {
        QLocalSocket junk;
        const QString path = runtime.path() + "/tavrisk/gui.x11-" + QString(display()).replace(":", "%3A");
        junk.connectToServer(path);
        ASSERT_TRUE(junk.waitForConnected(5000)) << junk.errorString().toStdString() << " " << path.toStdString();
        junk.write("hello\n");
        ASSERT_TRUE(junk.waitForBytesWritten(5000));
        EXPECT_TRUE(first.waitForLog(gbk("忽略界面实例收到的未知请求: hello%0A")));
        EXPECT_EQ(barsShown(), 0);
    }

    QElapsedTimer took;
    took.start();
    second.start({});
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(waitUntil([&] { return findWindow(display(), kBarTitle) == bar; }, 10000))
        << "the first bar did not come back";
    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(second.log().contains(gbk("界面已在运行, 已请其显示")));
    EXPECT_EQ(readAll(second.dataDirectory() + "SRConfig.json"),
              QJsonDocument(QJsonObject{{"checkUpdate", false}}).toJson())
        << "the second launch saved settings";
    EXPECT_TRUE(first.log().contains(gbk("再次启动界面, 显示主界面")));
    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitForExit(30000));
}

TEST_F(WindowInstance, LaunchesAtTheSameMomentLeaveOneBar) {
    std::vector<std::unique_ptr<ProgramCopy>> copies;
    for (int i = 0; i < 3; ++i) {
        copies.push_back(std::make_unique<ProgramCopy>(QString("window-race-%1").arg(i), sockets));
        prepare(*copies.back());
    }
    for (auto& copy : copies)
        copy->start({});
    int ended = 0;
    ASSERT_TRUE(waitUntil([&] {
        ended = 0;
        for (auto& copy : copies)
            ended += copy->waitForExit(0) ? 1 : 0;
        return ended == 2;
    }, 15000)) << ended << " of the launches ended";
    for (auto& copy : copies)
        if (!copy->isRunning())
            EXPECT_EQ(copy->exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return barsShown() >= 1; }, 15000));
    QThread::msleep(1000);
    EXPECT_EQ(barsShown(), 1);
    for (auto& copy : copies)
        copy->signal(SIGTERM);
    for (auto& copy : copies)
        EXPECT_TRUE(copy->waitForExit(30000));
}

// A notification area that goes away takes the way back to a hidden bar
// with it: the bar comes back minimised.
TEST_F(WindowInstance, HiddenBarComesBackMinimisedWhenTheTrayGoes) {
    IconifyingWindowManager windowManager(display());
    ProgramCopy gui("window-tray-gone", sockets);
    prepare(gui);
    gui.start({});
    const unsigned long bar = waitForWindow(display(), kBarTitle);
    ASSERT_NE(bar, 0ul);
    ASSERT_FALSE(trayHost->waitForIcon().isNull());
    ASSERT_TRUE(requestClose(display(), bar));
    ASSERT_TRUE(waitUntil([&] { return barsShown() == 0; }, 10000));
    EXPECT_EQ(windowManagerState(display(), bar), "Withdrawn");
    trayHost.reset();
    EXPECT_TRUE(waitUntil([&] { return windowManagerState(display(), bar) == "Iconic"; }, 10000))
        << windowManagerState(display(), bar).toStdString();
    EXPECT_TRUE(gui.log().contains(gbk("通知区域消失")));
    gui.signal(SIGTERM);
    EXPECT_TRUE(gui.waitForExit(30000));
}

// An instance id never names the window's socket, and the window's socket
// takes no stop request.
TEST_F(WindowInstance, WindowSocketIsApartFromInstanceIds) {
    ProgramCopy gui("window-ids", sockets);
    ProgramCopy stopper("window-ids-stop", sockets);
    prepare(gui);
    gui.start({});
    ASSERT_NE(waitForWindow(display(), kBarTitle), 0ul);
    // The window's socket is "gui.x11-%3A<n>": the ids nearest to it.
    const QString near = "gui.x11-" + display();
    for (const QString& id : {near, QString(near).replace(":", "%3A"), QString("gui"), QString("Tavrisk")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
    }
    EXPECT_FALSE(gui.waitForExit(1500));
    EXPECT_FALSE(gui.log().contains(kStopRequest));
    gui.signal(SIGTERM);
    EXPECT_TRUE(gui.waitForExit(30000));
}

}  // namespace
}  // namespace tavrisk::test
