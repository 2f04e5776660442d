// The recording bar as a user meets it before anything records: its widgets
// by object name, where they sit, what they say, and the session-driven
// start button.
#include "TestServices.h"
#include "app/DataDirectory.h"
#include "app/RecordConfig.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

struct WidgetRow {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;     // nullptr: not checked (icon buttons)
    const char* toolTip;  // "" when the widget has none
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
    MainWindow window(RecordConfig{}, false);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("屏幕录制"));
    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    const WidgetRow rows[] = {
        {"iconBtn", "centralWidget", {14, 7, 32, 32}, nullptr, "版本号：1.8.0.1199"},
        {"timelabel", "centralWidget", {48, 0, 150, 41}, "00:00:00/0MB", "录制时间/录制文件大小"},
        {"startBtn", "centralWidget", {200, 12, 20, 20}, nullptr, "开始录制"},
        {"stopBtn", "centralWidget", {232, 12, 20, 20}, nullptr, "停止录制"},
        {"shootBtn", "centralWidget", {264, 12, 20, 20}, nullptr, "截图"},
        {"moreBtn", "centralWidget", {290, 12, 20, 20}, nullptr, "更多"},
        {"screenwidget", "centralWidget", {10, 40, 320, 71}, nullptr, ""},
        {"screen1Btn", "screenwidget", {0, 5, 51, 16}, "主屏幕", "点击选择的屏幕开始录制"},
        {"selScreenBtn", "screenwidget", {100, 5, 51, 16}, "选择区域", "选择指定区域录制"},
        {"screen2Btn", "screenwidget", {0, 26, 51, 16}, "屏幕 2", "点击选择的屏幕开始录制"},
        {"allScreenBtn", "screenwidget", {100, 26, 51, 16}, "所有屏幕", ""},
        {"resetScreenBtn", "screenwidget", {220, 26, 61, 16}, "重置主屏幕",
         "点击重置主屏幕按钮后将可以录制所有屏幕,否则将只能录制主屏幕"},
    };
    for (const WidgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = window.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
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
}

}  // namespace
}  // namespace tavrisk
