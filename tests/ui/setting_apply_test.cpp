// What the user confirms in the settings dialog is what the next recording
// does: the bar's settings dialog driven as a user would, then a real
// recording of the Xvfb screen checked with ffprobe.
#include "TestServices.h"
#include "WidgetTests.h"
#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

class SettingApplyTest : public ::testing::Test {
protected:
    // The sound server plays a 440 Hz tone for the whole suite, so the sound device picked in the
    // dialog has something to record and the file gets an audio stream to probe.
    static void SetUpTestSuite() {
        gui = new test::WidgetDisplay("ui_setting_apply_test", 640, 480);
        sound = new test::SoundServer;
        sound->exportToEnvironment();
        sound->startTone(440.0);
        setDataDirectory(test::makeScratchDir("setting-apply-data") + "/");
    }
    // Deleted in the reverse of the order they were made.
    static void TearDownTestSuite() {
        delete sound;
        delete gui;
    }

    // Runs `edit` on the dialog once the bar has opened it, then presses "确定".
    static void openAndConfirm(MainWindow& window, std::function<void(SettingDialog&)> edit) {
        // The dialog is looked up as the active modal widget from a 20 ms timer, since the edit
        // has to happen while openSettingDialog runs. The edited flag keeps the edit and the OK
        // click to one run even if the timer fires again while the dialog closes. It is checked
        // afterwards, so a dialog that never showed fails the test.
        bool edited = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SettingDialog*>(QApplication::activeModalWidget());
            // Skips ticks before the dialog is up and every tick after the edit.
            if (!dialog || edited || !dialog->isVisible())
                return;
            edited = true;
            edit(*dialog);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        poll.start();
        window.openSettingDialog();
        EXPECT_TRUE(edited);
    }

    static inline test::WidgetDisplay* gui = nullptr;
    static inline test::SoundServer* sound = nullptr;
};

// The default 15 fps is changed to 10, sound to list item 1, the format to MP4 and the path into
// the scratch folder. The bar's settings must then hold that path's folder with a trailing slash,
// and the time label shows zero time and zero size before any recording.
TEST_F(SettingApplyTest, ConfirmedFrameRateAndFormatShapeTheNextRecording) {
    const QString dir = test::makeScratchDir("setting-apply");
    MainWindow window(RecordConfig{});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    openAndConfirm(window, [&](SettingDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("frameRateComboBox")->currentText(), "15");
        d.findChild<QComboBox*>("frameRateComboBox")->setCurrentText("10");
        d.findChild<QComboBox*>("audioDevCBX")->setCurrentIndex(1);  // what the computer plays
        QTest::mouseClick(d.findChild<QRadioButton*>("mp4RdBtn"), Qt::LeftButton, {}, QPoint(6, 8));
        d.findChild<QLineEdit*>("fileLineEdit")->setText(dir + "/evidence.mp4");
    });
    EXPECT_EQ(window.settings().videoFrameRate, 10);
    EXPECT_EQ(window.settings().fileType, FileType::Mp4);
    EXPECT_EQ(window.settings().outDir, dir + "/");
    EXPECT_EQ(window.settings().audioDev, QString::fromUtf8("声卡(电脑播放的声音)"));
    EXPECT_EQ(window.findChild<QLabel*>("timelabel")->text(), "00:00:00/0MB");

    test::MessageBoxAnswerer answerer;  // any box the start raises fails below
    RecordingSession& session = window.recordingSession();
    // Screen 0 is recorded for 3 s. The session names the file, so it is found afterwards by its
    // extension in the folder.
    session.recordScreen(0);
    ASSERT_EQ(session.state(), SessionState::Recording) << answerer.seen.join("\n").toStdString();
    QTest::qWait(3000);
    session.stopRecording();
    session.joinFinishingThreads();
    EXPECT_TRUE(answerer.seen.isEmpty()) << answerer.seen.join("\n").toStdString();

    const QStringList videos = QDir(dir).entryList({"*.mp4"}, QDir::Files);
    // Exactly one MP4: the one the session wrote into the confirmed folder.
    ASSERT_EQ(videos.size(), 1) << QDir(dir).entryList().join(" ").toStdString();
    const test::MediaInfo info = test::probeMedia(dir + "/" + videos.first());
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.formatName.contains("mp4"), true) << info.formatName.toStdString();
    // The confirmed 10 fps must reach the file within half a frame per second, and the picked
    // sound device must give AAC audio.
    EXPECT_NEAR(info.videoFps, 10.0, 0.5);
    EXPECT_EQ(info.audioCodec, "aac");
}

// Ticking both schedule boxes makes the bar ask in red for the screen to record and grow to 320 by
// 88 with the screen chooser shown. The session takes the schedule, with the end at least 120 s
// after the start.
TEST_F(SettingApplyTest, ScheduledStartAsksForTheScreenAndStreamingHasNone) {
    MainWindow window(RecordConfig{});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    openAndConfirm(window, [](SettingDialog& d) {
        QTest::mouseClick(d.findChild<QAbstractButton*>("beginTimeCKBox"), Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(d.findChild<QAbstractButton*>("endTimeCKBox"), Qt::LeftButton, {}, QPoint(6, 8));
    });
    auto* label = window.findChild<QLabel*>("timelabel");
    EXPECT_EQ(label->text(), QString::fromUtf8("请选择需定时录制的屏幕"));
    EXPECT_EQ(label->styleSheet(), "color:red;font-size:12px;");
    EXPECT_TRUE(window.findChild<QWidget*>("screenwidget")->isVisible());
    EXPECT_EQ(window.size(), QSize(320, 88));
    RecordingSession& session = window.recordingSession();
    EXPECT_TRUE(session.beginTimeEnabled());
    EXPECT_TRUE(session.endTimeEnabled());
    EXPECT_GE(session.beginTime().secsTo(session.endTime()), 120);

    // Streaming: the bar's label goes back to its own form, without a size.
    openAndConfirm(window, [](SettingDialog& d) {
        QTest::mouseClick(d.findChild<QRadioButton*>("rtmpRDBtn"), Qt::LeftButton, {}, QPoint(6, 8));
        d.findChild<QLineEdit*>("fileLineEdit")->setText("rtmp://127.0.0.1/live/x");
    });
    // Choosing rtmp switches the session to streaming and clears both schedule flags. The label
    // loses its size part and the bar shrinks back to 44 pixels high.
    EXPECT_EQ(session.outputMode(), OutputMode::Stream);
    EXPECT_FALSE(session.beginTimeEnabled());
    EXPECT_FALSE(session.endTimeEnabled());
    EXPECT_EQ(window.settings().rtmpServer, "rtmp://127.0.0.1/live/x");
    EXPECT_EQ(label->text(), "00:00:00");
    EXPECT_EQ(window.size(), QSize(320, 44));
}

}  // namespace
}  // namespace tavrisk
