// The bar while a scheduled recording waits: what the settings' prompt, a
// screen button and the stop button's cancel question do to its controls,
// and a whole scheduled run from the screen button to the file, on a real X
// display and sound server with a driven clock.  Also lays a picture of the
// armed bar in the scratch directory.
#include "Instrumented.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "platform/Clock.h"
#include "session/RecordingSession.h"
#include "session/Scheduler.h"
#include "ui/InformationBox.h"
#include "ui/MainWindow.h"

#include <QDir>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// Turns the UTF-8 literals used for expected texts into QStrings explicitly.
QString utf8(const char* s) { return QString::fromUtf8(s); }

// Renders at a fixed 20 x 20 so two icons can be compared pixel for pixel, since QIcon itself has
// no value comparison.
QImage iconImage(const QIcon& icon) { return icon.pixmap(20, 20).toImage(); }

// Compares what a widget shows now against the resource loaded fresh; equal images at that size
// count as the same icon.
bool sameIcon(const QIcon& shown, const char* resource) {
    return iconImage(shown) == iconImage(QIcon(QString::fromLatin1(resource)));
}

class MainWindowSchedule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ui_main_window_schedule_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("ui-schedule-data") + "/");
        // The toolkit draws offscreen (its screen: 800 x 600 in Qt 5, 800 x 800
        // in Qt 6); the recording grabs that screen's area of this display.
        display = new test::XDisplay(1024, 1024);
        display->exportToEnvironment();
        // Keeps the display's content changing, so the recording has pictures that differ from
        // frame to frame.
        display->startMovingContent(400, 240, 30);
        sound = new test::SoundServer;
        sound->exportToEnvironment();
        sound->startTone(440.0);
        // Installs the shifted clock last, so wallNow() in both the session and these tests moves
        // forward whenever shiftMs grows; teardown removes it before anything else is destroyed.
        setClock(&clock);
    }
    static void TearDownTestSuite() {
        setClock(nullptr);
        delete sound;
        delete display;
        delete application;
        application = nullptr;
    }

    void SetUp() override {
        // The clock is static and the full-run test moves it forward 29 days, so every test starts
        // unshifted.
        clock.shiftMs = 0;
        outDir = test::makeScratchDir("ui-schedule-out");
        RecordConfig config;
        // The trailing slash matches how the output folder is joined with a file name; the tests
        // list this folder for the recorded file.
        config.outDir = outDir + "/";
        config.videoFrameRate = 15;
        window = std::make_unique<MainWindow>(config);
        // Shown so that isVisible() checks on the screen row reflect a real on-screen state.
        window->show();
        timelabel = window->findChild<QLabel*>("timelabel");
        startBtn = window->findChild<QPushButton*>("startBtn");
        stopBtn = window->findChild<QPushButton*>("stopBtn");
        screen1Btn = window->findChild<QPushButton*>("screen1Btn");
        screenwidget = window->findChild<QWidget*>("screenwidget");
        tray = window->findChild<QSystemTrayIcon*>();
        // A widget that cannot be found by its object name ends the test here, before any pointer
        // is used.
        ASSERT_TRUE(timelabel && startBtn && stopBtn && screen1Btn && screenwidget && tray);
    }

    // What the settings dialog does when accepted with a task for a file.
    void acceptTask(std::int64_t beginSecs, std::int64_t endSecs) {
        // Sets both ends of the task before prompting, the same order the settings dialog follows;
        // prompting only opens the screen row and does not arm the task.
        RecordingSession& s = window->recordingSession();
        s.setScheduledBegin(true, QDateTime::fromSecsSinceEpoch(beginSecs));
        s.setScheduledEnd(true, QDateTime::fromSecsSinceEpoch(endSecs));
        window->promptForScreen();
    }

    // Presses the stop button and answers its question with `answer`.
    QString pressStopAnswering(const char* answer) {
        QString asked;
        // The question box is modal, so stopBtn->click() does not return until it is answered;
        // this timer fires inside that box's event loop, records "title|text" and clicks the
        // button whose text matches the answer. If no modal box is up at that moment, the returned
        // text stays empty and the caller's comparison fails.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->windowTitle() + "|" + box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == utf8(answer))
                    b->click();
        });
        stopBtn->click();
        return asked;
    }

    void TearDown() override {
        // A recording still running is stopped, and its finishing threads are joined, before the
        // window that owns the session is destroyed.
        if (isRunning(window->recordingSession().state()))
            window->recordingSession().stopRecording();
        window->recordingSession().joinFinishingThreads();
        window.reset();
    }

    static inline QApplication* application = nullptr;
    static inline test::XDisplay* display = nullptr;
    static inline test::SoundServer* sound = nullptr;
    static inline test::ShiftedClock clock;
    QString outDir;
    // A fresh window for each test; the raw widget pointers below belong to it and are valid only
    // until TearDown resets it.
    std::unique_ptr<MainWindow> window;
    QLabel* timelabel = nullptr;
    QPushButton* startBtn = nullptr;
    QPushButton* stopBtn = nullptr;
    QPushButton* screen1Btn = nullptr;
    QWidget* screenwidget = nullptr;
    QSystemTrayIcon* tray = nullptr;
};

TEST_F(MainWindowSchedule, PromptAsksForTheScreenOfTheTask) {
    const std::int64_t now = wallNow().toSecsSinceEpoch();
    // The begin is an hour ahead, so nothing can start while the prompt is checked.
    acceptTask(now + 3600, now + 7200);
    EXPECT_EQ(timelabel->text(), utf8("请选择需定时录制的屏幕"));
    EXPECT_EQ(timelabel->styleSheet(), "color:red;font-size:12px;");
    EXPECT_TRUE(screenwidget->isVisible());
    // Height 88 is two 44-pixel rows: the bar plus the open screen row.
    EXPECT_EQ(window->size(), QSize(320, 88));
    EXPECT_FALSE(window->isScheduleArmed());
}

TEST_F(MainWindowSchedule, SettingsConfirmedWithATaskLetTheScreenRowArmIt) {
    const std::int64_t begin = wallNow().toSecsSinceEpoch() + 7200;
    QString filled;
    // Fills the dialog once it is up (which may take a while on a busy machine).
    QTimer filler;
    filler.setInterval(50);
    QObject::connect(&filler, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !filled.isEmpty())
            return;
        dialog->findChild<QCheckBox*>("beginTimeCKBox")->click();
        dialog->findChild<QDateTimeEdit*>("beginDateTimeEdit")->setDateTime(QDateTime::fromSecsSinceEpoch(begin));
        filled = dialog->objectName();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    filler.start();
    // Blocks in the dialog's modal loop until the filler clicks Ok, so the lines below run after
    // the dialog has been accepted.
    window->openSettingDialog();
    ASSERT_FALSE(filled.isEmpty()) << "no settings dialog came up";
    EXPECT_EQ(timelabel->text(), utf8("请选择需定时录制的屏幕"));
    EXPECT_TRUE(screenwidget->isVisible());
    EXPECT_EQ(window->size(), QSize(320, 88));

    screen1Btn->click();
    ASSERT_TRUE(window->isScheduleArmed());
    EXPECT_EQ(window->recordingSession().beginTime().toSecsSinceEpoch(), begin);
    // The begin is 7200 s ahead, minus the seconds spent so far, so the countdown reads like
    // 01:59:5x and starts with "0".
    EXPECT_TRUE(timelabel->text().startsWith(utf8("定时倒计时：0"))) << timelabel->text().toStdString();
    // Cancelling directly asks nothing and must re-enable the start button.
    window->cancelSchedule();
    EXPECT_FALSE(window->isScheduleArmed());
    EXPECT_TRUE(startBtn->isEnabled());
}

TEST_F(MainWindowSchedule, ScreenButtonArmsAndCancelGivesEveryControlBack) {
    const std::int64_t now = wallNow().toSecsSinceEpoch();
    // 100 h plus 1 s: with under a second spent arming, the countdown reads 100:00:01 or
    // 100:00:00, and both start with the prefix checked below.
    const std::int64_t begin = now + 100 * 3600 + 1;
    acceptTask(begin, begin + 3600);
    screen1Btn->click();

    ASSERT_TRUE(window->isScheduleArmed());
    EXPECT_EQ(window->recordingSession().state(), SessionState::Scheduled);
    EXPECT_FALSE(startBtn->isEnabled());
    EXPECT_TRUE(stopBtn->isEnabled());
    EXPECT_EQ(stopBtn->toolTip(), utf8("取消定时任务"));
    EXPECT_FALSE(screenwidget->isVisible());
    // Arming folds the screen row back, leaving the single 44-pixel bar.
    EXPECT_EQ(window->size(), QSize(320, 44));
    EXPECT_TRUE(timelabel->text().startsWith(utf8("定时倒计时：100:00:0"))) << timelabel->text().toStdString();
    // Built with the same scheduleText the window uses, from the same begin and end, so the label
    // and the tray must show exactly this text.
    const QString task = scheduleText(QDateTime::fromSecsSinceEpoch(begin), true,
                                      QDateTime::fromSecsSinceEpoch(begin + 3600));
    EXPECT_EQ(timelabel->toolTip(), task);
    EXPECT_EQ(tray->toolTip(), task);
    EXPECT_TRUE(sameIcon(tray->icon(), ":/new/icon/res/icon_timertray.png"));

    // "取消" leaves the task armed; the question is the cancel one, never the stop one.
    EXPECT_EQ(pressStopAnswering("取消"), utf8("取消定时任务|确定取消定时任务？"));
    EXPECT_TRUE(window->isScheduleArmed());
    EXPECT_FALSE(startBtn->isEnabled());

    // Now confirmed: the task is dropped and everything below returns to the idle bar's values.
    EXPECT_EQ(pressStopAnswering("确定"), utf8("取消定时任务|确定取消定时任务？"));
    EXPECT_FALSE(window->isScheduleArmed());
    EXPECT_EQ(window->recordingSession().state(), SessionState::Idle);
    EXPECT_FALSE(window->recordingSession().beginTimeEnabled());
    EXPECT_FALSE(window->recordingSession().endTimeEnabled());
    EXPECT_TRUE(startBtn->isEnabled());
    EXPECT_FALSE(stopBtn->isEnabled());
    EXPECT_EQ(stopBtn->toolTip(), utf8("停止录制"));
    EXPECT_TRUE(sameIcon(stopBtn->icon(), ":new/icon/res/icon_stop.png"));
    // These are the same text, style and tooltip the idle bar has in main_window_test.
    EXPECT_EQ(timelabel->text(), "00:00:00/0MB");
    EXPECT_EQ(timelabel->styleSheet(), utf8("font-family:\"微软雅黑\";\nfont-size:15px;\ncolor: rgb(30, 25, 32);"));
    EXPECT_EQ(timelabel->toolTip(), utf8("录制时间/录制文件大小"));
    EXPECT_EQ(tray->toolTip(), utf8("支持多屏幕选择,区域选择,滚动录制以及定时录制"));
    EXPECT_TRUE(sameIcon(tray->icon(), ":/new/icon/res/icon_tray.png"));
}

TEST_F(MainWindowSchedule, TaskArmedFromTheBarRecordsFromItsBeginToItsEnd) {
    window->setInformationBox(makeCallerInformation());  // a failed start tells, not waits
    // 29 days ahead gives a countdown of about 696 hours, so it starts with "69".
    const std::int64_t begin = wallNow().toSecsSinceEpoch() + 29 * 24 * 3600;
    acceptTask(begin, begin + 3);
    screen1Btn->click();
    ASSERT_TRUE(window->isScheduleArmed());
    EXPECT_TRUE(timelabel->text().startsWith(utf8("定时倒计时：69"))) << timelabel->text().toStdString();

    // 29 days pass; the last second runs in real time.
    clock.shiftMs += begin * 1000 - 1000 - wallNow().toMSecsSinceEpoch();
    RecordingSession& s = window->recordingSession();
    // Waits up to 10 s for the session to leave Scheduled; it must have gone straight to
    // Recording, not to any other state.
    ASSERT_TRUE(test::spinUntil([&] { return s.state() != SessionState::Scheduled; }, 10000));
    ASSERT_EQ(s.state(), SessionState::Recording);
    // The start must not come before the task's begin by the shifted clock.
    EXPECT_GE(wallNow().toSecsSinceEpoch(), begin);
    EXPECT_TRUE(startBtn->isEnabled());
    EXPECT_TRUE(stopBtn->isEnabled());
    EXPECT_TRUE(sameIcon(tray->icon(), ":/new/icon/res/icon_tray.png"));
    EXPECT_TRUE(tray->toolTip().startsWith(utf8("正在录制中...定时任务结束时间："))) << tray->toolTip().toStdString();

    // The end is begin + 3 s, so Stopped should come a few seconds later; 15 s leaves room for a
    // slow machine.
    ASSERT_TRUE(test::spinUntil([&] { return s.state() == SessionState::Stopped; }, 15000));
    EXPECT_FALSE(stopBtn->isEnabled());
    // Joins the finishing threads before probing, so the file is complete when it is read.
    s.joinFinishingThreads();
    const QStringList videos = QDir(outDir).entryList({"*.mkv"}, QDir::Files);
    ASSERT_EQ(videos.size(), 1) << videos.join(",").toStdString();
    const test::MediaInfo info = test::probeMedia(outDir + "/" + videos[0]);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    // The recording covers the toolkit's primary screen, so its size must match that screen's
    // geometry.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(info.width, screen.width());
    EXPECT_EQ(info.height, screen.height());
    // The task asks for 3 s; the lower bound allows for kSlowdown and the upper one for the start
    // and stop delays.
    EXPECT_GT(info.durationSec, 1.5 / test::kSlowdown);
    EXPECT_LT(info.durationSec, 6.0);
}

}  // namespace
}  // namespace tavrisk
