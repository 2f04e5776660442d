// The recording bar as a user meets it before anything records: its widgets
// by object name, where they sit, what they say and how they look; which
// question each button asks; and the settings it writes back.
#include "TestServices.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "ui/InformationBox.h"
#include "ui/MainWindow.h"
#include "ui/ShowScreen.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// One expected widget per row, found by object name and checked for its parent, geometry, tooltip,
// style sheet and, when given, text.
struct WidgetRow {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;     // nullptr: not checked (icon buttons)
    const char* toolTip;  // "" when the widget has none
    const char* style;    // "" when the widget has none
};

// What the window asked and told, answering every question the same way.
struct Boxes {
    QStringList titles;
    bool answer = false;
};

// Stands in for the window's dialogs: it records each call instead of showing anything, so no test
// waits on a modal box.
class RecordedBoxes final : public InformationBox {
public:
    explicit RecordedBoxes(Boxes& boxes) : boxes(boxes) {}
    // Only the title is recorded for information boxes.
    void showInformation(const QString& title, const QString&) override { boxes.titles << title; }
    bool confirm(const QString& title, const QString&, const QString& yes, const QString& no) override {
        // A confirmation is recorded as "title|yes|no" and always gets the answer set in Boxes.
        boxes.titles << title + "|" + yes + "|" + no;
        return boxes.answer;
    }

private:
    Boxes& boxes;
};

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ui_main_window_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("ui-data") + "/");
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }
    static inline QApplication* application = nullptr;
};

TEST_F(MainWindowTest, BarHasItsWidgetsWhereTheyBelong) {
    MainWindow window(RecordConfig{});
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("屏幕录制"));
    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    EXPECT_TRUE(window.windowFlags().testFlag(Qt::SubWindow));
    // Activating the layout settles the child geometry without showing the window, so the
    // positions below are final.
    window.layout()->activate();  // the central widget fills the window
    // The style sheet shared by every button in the screen row.
    const char* row12 = "font-size:12px;";
    const WidgetRow rows[] = {
        {"centralWidget", "MainWindow", {0, 0, 320, 44}, nullptr, "",
         "background-color: rgba(245, 245, 245, 0.9);\nborder-radius: 4px 4px;"},
        {"iconBtn", "centralWidget", {14, 7, 32, 32}, nullptr, "版本号：1.8.0.1199", ""},
        {"timelabel", "centralWidget", {48, 0, 150, 41}, "00:00:00/0MB", "录制时间/录制文件大小",
         "font-family:\"微软雅黑\";\nfont-size:15px;\ncolor: rgb(30, 25, 32);"},
        {"startBtn", "centralWidget", {200, 12, 20, 20}, nullptr, "开始录制", ""},
        {"stopBtn", "centralWidget", {232, 12, 20, 20}, nullptr, "停止录制", ""},
        {"shootBtn", "centralWidget", {264, 12, 20, 20}, nullptr, "截图", ""},
        {"moreBtn", "centralWidget", {290, 12, 20, 20}, nullptr, "更多", ""},
        {"screenwidget", "centralWidget", {10, 40, 320, 71}, nullptr, "", ""},
        {"screen1Btn", "screenwidget", {0, 5, 51, 16}, "主屏幕", "点击选择的屏幕开始录制", row12},
        {"selScreenBtn", "screenwidget", {100, 5, 51, 16}, "选择区域", "选择指定区域录制", row12},
        {"screen2Btn", "screenwidget", {0, 26, 51, 16}, "屏幕 2", "点击选择的屏幕开始录制", row12},
        {"allScreenBtn", "screenwidget", {100, 26, 51, 16}, "所有屏幕", "", row12},
        {"resetScreenBtn", "screenwidget", {220, 26, 61, 16}, "重置主屏幕",
         "点击重置主屏幕按钮后将可以录制所有屏幕,否则将只能录制主屏幕", row12},
    };
    // SCOPED_TRACE names the widget in each failure; an ASSERT failing inside this loop ends the
    // whole test, not just this row.
    for (const WidgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = window.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
        EXPECT_EQ(widget->styleSheet(), QString::fromUtf8(row.style));
        // Rows with nullptr text are icon buttons; any other widget kind that carries text fails,
        // so a row cannot pass unchecked.
        if (!row.text)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        else
            ADD_FAILURE() << "neither a label nor a button";
    }
    // Nothing records yet: there is nothing to stop.
    EXPECT_FALSE(window.findChild<QPushButton*>("stopBtn")->isEnabled());
    // Folded: only the top row, at a size the user cannot change.
    EXPECT_EQ(window.minimumSize(), QSize(320, 44));
    // Equal minimum and maximum sizes fix the bar at 320 x 44.
    EXPECT_EQ(window.maximumSize(), QSize(320, 44));
    // isVisibleTo(&window) is used because the window is never shown; it checks whether these
    // widgets would be visible once it is.
    EXPECT_FALSE(window.findChild<QWidget*>("screenwidget")->isVisibleTo(&window));
    EXPECT_FALSE(window.findChild<QWidget*>("resetScreenBtn")->isVisibleTo(&window));
    EXPECT_EQ(window.findChild<QLabel*>("timelabel")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window.findChild<QPushButton*>("iconBtn")->iconSize(), QSize(32, 32));
    EXPECT_EQ(window.findChild<QPushButton*>("startBtn")->iconSize(), QSize(20, 20));
}

TEST_F(MainWindowTest, EveryIconResolvesUnderBothSpellings) {
    // Each resource must load under both the ":new/..." and ":/new/..." spellings and give the
    // same picture under each.
    for (const char* name : {"icon_start", "icon_startmousein", "icon_zanting", "icon_zantingmousein", "icon_stop",
                             "icon_stopmousein", "icon_shoot", "icon_shootmousein", "icon_more",
                             "icon_moretmousein", "icon_icon", "icon_tray", "icon_timertray"}) {
        SCOPED_TRACE(name);
        const QPixmap bare(QString(":new/icon/res/%1.png").arg(name));
        const QPixmap rooted(QString(":/new/icon/res/%1.png").arg(name));
        // A null bare pixmap means the resource is not found; stopping here keeps two null images
        // from comparing equal.
        ASSERT_FALSE(bare.isNull());
        EXPECT_EQ(bare.toImage(), rooted.toImage());
    }
    // Normal and mouse-over pictures differ, or the hover would show nothing.
    EXPECT_NE(QPixmap(":/new/icon/res/icon_start.png").toImage(),
              QPixmap(":/new/icon/res/icon_startmousein.png").toImage());
}

TEST_F(MainWindowTest, StopAsksTheQuestionOfTheState) {
    struct Case {
        SessionState state;
        bool answer;
        const char* asked;
    };
    // Each case declines, and the stop button must ask the question that fits the state: the stop
    // question when Idle, the cancel-task question when Scheduled.
    const Case cases[] = {
        {SessionState::Idle, false, "结束录制|确定|取消"},
        {SessionState::Scheduled, false, "取消定时任务|确定|取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        MainWindow window(RecordConfig{});
        Boxes boxes;
        boxes.answer = c.answer;
        // The window takes ownership of the RecordedBoxes; it writes into `boxes` through a
        // reference.
        window.setInformationBox(std::make_unique<RecordedBoxes>(boxes));
        // Forces the state without recording anything, so only the question is exercised.
        window.recordingSession().setStateForTest(c.state);
        auto* stop = window.findChild<QPushButton*>("stopBtn");
        // Enabled by hand, since the idle bar keeps the stop button disabled.
        stop->setEnabled(true);
        stop->click();
        // Exactly one question per click, in the "title|yes|no" form.
        EXPECT_EQ(boxes.titles, QStringList{QString::fromUtf8(c.asked)});
        // Declined: nothing changed.
        EXPECT_EQ(window.recordingSession().state(), c.state);
    }
}

TEST_F(MainWindowTest, PreviewGoesBelowTheBarOrAboveItNearTheBottom) {
    struct Case {
        QPoint bar;
        int previewHeight;
        int availableHeight;
        QPoint expected;
    };
    // The cases pin the rule: the preview goes below at bar.y + 88 when bar.y + previewHeight + 44
    // ≤ availableHeight, otherwise above at bar.y − previewHeight; for example 727 + 270 + 44 =
    // 1041 > 1040 gives 727 − 270 = 457.
    const Case cases[] = {
        {{800, 0}, 270, 1040, {800, 88}},      // room below the unfolded bar
        {{800, 900}, 270, 1040, {800, 630}},   // near the bottom: above
        {{800, 727}, 270, 1040, {800, 457}},   // 727 + 270 + 44 > 1040: above
        {{800, 726}, 270, 1040, {800, 814}},   // 726 + 270 + 44 = 1040: still below
        {{10, 50}, 135, 540, {10, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar.y());
        EXPECT_EQ(previewPosition(c.bar, c.previewHeight, c.availableHeight), c.expected);
    }
}

// Returns an empty object when the file cannot be opened, so each expected key then reads as
// absent and its check fails.
QJsonObject savedSettings() {
    QFile file(configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST_F(MainWindowTest, SavesTheValuesInForceNotTheOnesLoaded) {
    RecordConfig loaded;
    loaded.videoFrameRate = 0;  // e.g. 25.5 in the file
    loaded.useCamera = true;    // the camera is never on at start
    loaded.outDir = test::makeScratchDir("ui-loaded-dir") + "/";
    MainWindow window(loaded);
    Boxes boxes;
    window.setInformationBox(std::make_unique<RecordedBoxes>(boxes));

    // The frame rate of 0 is out of range, so the check must report exactly one error box and
    // replace the value.
    window.checkRecordRanges();
    EXPECT_EQ(boxes.titles, QStringList{QString::fromUtf8("错误")});
    // A file name chosen with a folder of its own.
    const QString chosen = test::makeScratchDir("ui-chosen-dir");
    // The output folder saved afterwards is the folder of this chosen file, with a trailing slash,
    // not the folder loaded at start.
    window.recordingSession().setOutputPath(chosen + "/name.mkv");
    window.saveConfig();
    QJsonObject saved = savedSettings();
    // 15 is the frame rate in force after the range check, not the 0 that was loaded.
    EXPECT_EQ(saved.value("videoFrameRate").toInt(), 15);
    EXPECT_EQ(saved.value("outDir").toString(), chosen + "/");
    // The default of true makes an absent key fail too: the key must be present and false.
    EXPECT_FALSE(saved.value("useCamera").toBool(true));

    // Turning the camera on through the session's settings is what the next save must write.
    SessionSettings withCamera = window.recordingSession().settings();
    withCamera.useCamera = true;
    window.recordingSession().setSettings(withCamera);
    window.saveConfig();
    saved = savedSettings();
    // The default of false here likewise requires the key to be present and true.
    EXPECT_TRUE(saved.value("useCamera").toBool(false));

    // What was saved is in range: the next start asks nothing.
    MainWindow next(configFromJson(QJsonDocument(saved).toJson()));
    Boxes nextBoxes;
    next.setInformationBox(std::make_unique<RecordedBoxes>(nextBoxes));
    next.checkRecordRanges();
    // No error box: every saved value passes the range check.
    EXPECT_TRUE(nextBoxes.titles.isEmpty());
}

}  // namespace
}  // namespace tavrisk
