// The window on a desktop without a notification area (a window manager that
// minimises, a notification server, no tray host): the bar is minimised
// rather than hidden and comes back, and notices arrive as desktop
// notifications, the saved recording's with working actions.
#include "DesktopNotices.h"
#include "ProgramRuns.h"
#include "XInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <csignal>

namespace tavrisk::test {
namespace {

const QString kBarTitle = QString::fromUtf8("屏幕录制");
const QPoint kStartButton(210, 22);
const QPoint kStopButton(242, 22);
const QPoint kFirstScreenButton(35, 53);

class NoTrayRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new XDisplay(1280, 720); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        sockets = makeScratchDir("no-tray-sockets");
        videos = makeScratchDir("no-tray-videos");
        bin = makeScratchDir("no-tray-opener");
        opened = bin + "/opened.txt";
        // Puts a script named xdg-open in a scratch folder that prepare() later places first on
        // PATH; each call appends its arguments, one per line, to opened.txt, so a call with one
        // argument adds exactly one line.
        QFile script(bin + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf '%s\n' "$@" writes every argument on its own line; a call such as xdg-open
        // /videos appends "/videos\n".
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Created for each test on the shared display, so one test's notices never show up in
        // another test's list.
        windowManager = std::make_unique<IconifyingWindowManager>(display());
        notifications = std::make_unique<NotificationBus>(display());
    }
    static QString display() { return display_->name(); }
    // A sound input that cannot be had: the recording goes on without sound
    // and says so in a notice.
    void prepare(ProgramCopy& copy) {
        // dataDirectory() is used as a prefix with the file name appended directly, so its value
        // already ends with a separator.
        QDir().mkpath(copy.dataDirectory());
        QFile settings(copy.dataDirectory() + "SRConfig.json");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{"checkUpdate", false},
                                                 {"outDir", videos + "/"},
                                                 {"audioDev", "no-such-sound-input"}})
                           .toJson());
        settings.close();
        copy.setDesktop(display());
        // Sends the program's session-bus traffic to the test's bus, which is where its notices
        // and clipboard text are read back.
        copy.setVariable("DBUS_SESSION_BUS_ADDRESS", notifications->address());
        // The scratch folder goes ahead of the inherited PATH, so a lookup of xdg-open finds the
        // recording script first.
        copy.setVariable("PATH", bin + ":" + qEnvironmentVariable("PATH"));
        copy.setVariable("TAVRISK_NO_FILE_MANAGER", "0");
    }
    // Matches the summary exactly against the UTF-8 literal and keeps the bus's order; the result
    // is empty while no such notice has arrived.
    QList<DesktopNotice> noticesTitled(const char* summary) const {
        QList<DesktopNotice> found;
        for (const DesktopNotice& n : notifications->notices())
            if (n.summary == QString::fromUtf8(summary))
                found << n;
        return found;
    }
    int openedCount() const { return readAll(opened).count('\n'); }

    QString sockets;
    QString videos;
    QString bin;
    QString opened;
    std::unique_ptr<IconifyingWindowManager> windowManager;
    std::unique_ptr<NotificationBus> notifications;
    static inline XDisplay* display_ = nullptr;
};

// Both copies share one sockets folder, so the second launch can reach the first one instead of
// opening a bar of its own.
TEST_F(NoTrayRuns, CloseMinimisesAndASecondLaunchRestores) {
    ProgramCopy gui("no-tray-close", sockets);
    ProgramCopy again("no-tray-again", sockets);
    prepare(gui);
    prepare(again);
    gui.start({});
    const unsigned long bar = waitForWindow(display(), kBarTitle);
    ASSERT_NE(bar, 0ul);
    EXPECT_EQ(windowManagerState(display(), bar), "Normal");
    ASSERT_TRUE(requestClose(display(), bar));
    // Minimised, never withdrawn: the desktop still lists it.
    EXPECT_TRUE(waitUntil([&] { return windowManagerState(display(), bar) == "Iconic"; }, 10000))
        << windowManagerState(display(), bar).toStdString();
    EXPECT_EQ(findWindow(display(), kBarTitle), 0ul);
    EXPECT_TRUE(gui.log().contains(gbk("没有通知区域, 主界面最小化")));

    // The second launch ends with status 0 after handing over to the running instance, and only
    // then does the first bar return to Normal.
    again.start({});
    ASSERT_TRUE(again.waitForExit(10000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return findWindow(display(), kBarTitle) == bar; }, 10000));
    EXPECT_EQ(windowManagerState(display(), bar), "Normal");
    gui.signal(SIGTERM);
    EXPECT_TRUE(gui.waitForExit(30000));
}

TEST_F(NoTrayRuns, SavedRecordingRaisesANotificationWhoseActionsWork) {
    ProgramCopy gui("no-tray-saved", sockets);
    prepare(gui);
    gui.start({});
    const unsigned long barWindow = waitForWindow(display(), kBarTitle);
    ASSERT_NE(barWindow, 0ul);
    // The geometry is read once, before the start click, so every later click assumes the bar's
    // top-left corner stays put while the bar grows.
    const QRect bar = windowGeometry(display(), barWindow);
    clickAt(display(), bar.topLeft() + kStartButton);
    // A height of 88 px is the expanded bar, and the first-screen button at y 53 can only be
    // clicked in that state.
    ASSERT_TRUE(waitUntil([&] { return windowGeometry(display(), barWindow).height() == 88; }, 10000));
    clickAt(display(), bar.topLeft() + kFirstScreenButton);
    ASSERT_TRUE(gui.waitForLog(gbk("-----开始录制-----")));
    QThread::msleep(2000);
    clickAt(display(), bar.topLeft() + kStopButton);
    ASSERT_TRUE(answerWindow(display(), QString::fromUtf8("结束录制"), "Return"));

    ASSERT_TRUE(waitUntil([&] { return !noticesTitled("录制已保存").isEmpty(); }, 30000))
        << gui.log().toStdString();
    // Exactly one .mkv file in the outDir from the settings shows that the run wrote where
    // prepare() told it to.
    const QStringList files = QDir(videos).entryList({"*.mkv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir(videos).absoluteFilePath(files.first());
    const DesktopNotice saved = noticesTitled("录制已保存").first();
    EXPECT_TRUE(saved.body.contains(files.first())) << saved.body.toStdString();
    // The actions alternate between a key and its label: open-folder with its label, then
    // copy-path with its label.
    EXPECT_EQ(saved.actions, (QStringList{"open-folder", QString::fromUtf8("打开文件夹"), "copy-path",
                                          QString::fromUtf8("复制路径")}));
    // Without a notification area the tray's notices come this way too.
    const QList<DesktopNotice> noSound = noticesTitled("提示");
    ASSERT_EQ(noSound.size(), 1);
    EXPECT_EQ(noSound.first().body, QString::fromUtf8("音频设备无效，当前录制的视频将不会录制声音。"));

    ASSERT_TRUE(notifications->invokeAction(saved.id, "copy-path"));
    EXPECT_TRUE(waitUntil([&] { return notifications->clipboardText() == path; }, 10000))
        << notifications->clipboardText().toStdString();
    const int openedBefore = openedCount();
    ASSERT_TRUE(notifications->invokeAction(saved.id, "open-folder"));
    EXPECT_TRUE(waitUntil([&] { return openedCount() == openedBefore + 1; }, 10000));
    // The opener gets the folder that holds the video, not the video itself; endsWith checks only
    // the line from the latest call.
    EXPECT_TRUE(readAll(opened).endsWith((QFileInfo(path).absolutePath() + "\n").toUtf8()))
        << readAll(opened).toStdString();
    // Another notice's id does nothing.
    ASSERT_TRUE(notifications->invokeAction(saved.id + 1000, "open-folder"));
    // This gives an action sent with an unknown id time to run the opener before the count is
    // checked to be unchanged.
    QThread::msleep(500);
    EXPECT_EQ(openedCount(), openedBefore + 1);
    gui.signal(SIGTERM);
    EXPECT_TRUE(gui.waitForExit(30000));
}

}  // namespace
}  // namespace tavrisk::test
