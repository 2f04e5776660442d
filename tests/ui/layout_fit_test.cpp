// Every window of the program that shows text gives each text the room it
// needs, on a real X display at the scale this run is given: the toolkit's
// scale (QT_SCALE_FACTOR) or the desktop's font resolution (Xft.dpi through
// TAVRISK_TEST_XFT_DPI).  CMake runs this program once per scale.
#include "TestServices.h"
#include "TextFit.h"
#include "WidgetTests.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "session/Scheduler.h"
#include "session/StatusText.h"
#include "tools/ChooseSubWin.h"
#include "tools/OERect.h"
#include "tools/UserTips.h"
#include "ui/CloseApp.h"
#include "ui/InformationBox.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// A window's clipped texts, as a failure message naming each.
std::string report(const QStringList& clipped) { return clipped.join(QLatin1Char('\n')).toStdString(); }

void settle(QWidget* w) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);
}

class LayoutFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Room for the whole settings dialog at twice the scale: here every
        // text is checked where the layout puts it, not where a page
        // scrolled on a small monitor happens to show it (that is
        // ui_setting_small_screen_test's).
        gui = new test::WidgetDisplay("ui_layout_fit_test", 2560, 1600);
        setDataDirectory(test::makeScratchDir("layout-fit") + "/data/");
    }
    static void TearDownTestSuite() {
        delete gui;
        gui = nullptr;
    }
    static inline test::WidgetDisplay* gui = nullptr;
};

// Every page, with every optional text shown: the MP4 warning, the camera
// note, the hotkey hints; with one screen and with two; writing a file and
// streaming.
TEST_F(LayoutFitTest, SettingsDialogPages) {
    const char* pages[] = {"基础设置", "音/视频设置", "快捷键设置", "关 于"};
    for (int variant = 0; variant < 3; ++variant) {
        const int screens = variant == 0 ? 1 : 2;
        const bool stream = variant == 2;
        SettingDialog d(screens, nullptr, nullptr, nullptr,
                        DeviceChoices{{"不录制声音", "声卡(电脑播放的声音)", "Monitor of Built-in Audio Analog Stereo"},
                                      {"Integrated Camera: Integrated C"}});
        SettingValues values;
        values.outputPath = u("/home/user/视频/rec.mp4");
        values.settings.fileType = FileType::Mp4;
        values.settings.videoFrameRate = 20;
        values.settings.waterMarkType = WaterMarkType::Text;
        values.settings.textWaterMark = u("取证录像");
        values.settings.useCamera = true;
        values.settings.splitBySize = true;
        values.beginTimeEnabled = true;
        values.settings.keys = {{16777249, 16777251, 88}, {16777249, 16777251, 84}, {16777249, 16777251, 81},
                       {16777249, 16777251, 49}, {16777249, 16777251, 50}};
        if (stream) {
            values.outputMode = OutputMode::Stream;
            values.settings.rtmpServer = QStringLiteral("rtmp://live.example.org/app/key");
        }
        d.load(values);
        settle(&d);
        auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        ASSERT_NE(tabs, nullptr);
        for (QLabel* hint : d.findChildren<QLabel*>(QRegularExpression(QStringLiteral("InfoLabel$"))))
            hint->show();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(20);
            EXPECT_EQ(report(test::clippedTexts(&d)), "")
                << screens << " screen(s), " << (stream ? "streaming" : "file") << ", page " << pages[i];
        }
    }
}

// Folded, unfolded with every screen button, and with the widest texts the
// time label shows: a long recording, a long countdown, the schedule prompt.
TEST_F(LayoutFitTest, Bar) {
    MainWindow bar(RecordConfig{});
    settle(&bar);
    EXPECT_EQ(report(test::clippedTexts(&bar)), "") << "folded";
    QTest::mouseClick(bar.findChild<QPushButton*>(QStringLiteral("startBtn")), Qt::LeftButton);
    for (const char* name : {"screen2Btn", "allScreenBtn", "resetScreenBtn"})
        bar.findChild<QPushButton*>(QString::fromLatin1(name))->show();
    EXPECT_EQ(report(test::clippedTexts(&bar)), "") << "unfolded";
    const QString texts[] = {formatStatusText(std::int64_t(359999) * 1000, false, 1023 * 1024 - 1),
                             formatStatusText(std::int64_t(999999) * 1000, false, 999 * 1024 * 1024),
                             countdownText(99 * 3600 + 3599), countdownText(720 * 3600)};
    for (const QString& text : texts) {
        bar.setTimeText(text);
        EXPECT_EQ(report(test::clippedTexts(&bar)), "") << text.toStdString();
    }
    bar.promptForScreen();
    EXPECT_EQ(report(test::clippedTexts(&bar)), "") << "schedule prompt";
}

TEST_F(LayoutFitTest, MorePopup) {
    CloseApp popup(nullptr);
    settle(&popup);
    EXPECT_EQ(report(test::clippedTexts(&popup)), "");
}

// The question and information boxes the program raises, the one a worker
// thread waits on included, are message boxes laid out by the toolkit;
// checked here on the longest question with the program's own buttons.
TEST_F(LayoutFitTest, QuestionBox) {
    QStringList clipped(QStringLiteral("no box came"));
    QTimer::singleShot(300, [&clipped] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        clipped = test::clippedTexts(box);
        box->buttons().last()->click();
    });
    makeMessageBoxInformation(nullptr)->confirm(u("退出程序"), u("当前有定时录制任务，继续关闭软件？  "), u("确定"),
                                                u("取消"));
    EXPECT_EQ(report(clipped), "");
}

// Texts the tools paint themselves: the scroll note, the window picker's
// hint and the selection's size label at its widest.
TEST_F(LayoutFitTest, PaintedTexts) {
    UserTips tips(100, 100, 600, 500);
    EXPECT_EQ(test::paintedTextClipped("UserTips", UserTips::textFont(), tips.rect(), Qt::AlignCenter,
                                       UserTips::text()),
              "");
    ChooseSubWin picker;
    EXPECT_EQ(test::paintedTextClipped("ChooseSubWin", ChooseSubWin::textFont(), picker.textBand(),
                                       Qt::AlignCenter, ChooseSubWin::text()),
              "");
    picker.close();
    QWidget overlay;
    OERect size(&overlay);
    size.onSizeChange(16384, 16384);
    EXPECT_EQ(test::paintedTextClipped("OERect", size.font(), size.rect(), Qt::AlignCenter, size.text()), "");
}

}  // namespace
}  // namespace tavrisk
