// The bar on a real X display, under real pointer input (XTEST through
// xdotool): unfolding the screen row, hover colours, icons and previews,
// dragging, and the close request a window manager sends for Alt+F4.
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "ui/CloseApp.h"
#include "ui/MainWindow.h"
#include "ui/ShowScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QWindow>
#include <QPushButton>

#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// Both the icon and the resource are rendered at 20 by 20, so their images can be compared pixel
// for pixel.
QImage iconImage(const QPushButton* button) { return button->icon().pixmap(20, 20).toImage(); }
QImage resourceImage(const char* name) {
    return QIcon(QString(":/new/icon/res/%1.png").arg(name)).pixmap(20, 20).toImage();
}

// Returns the first visible `showScreen` among the top-level widgets, or nullptr when none is
// visible.
showScreen* visiblePreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<showScreen*>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

class BarOnDisplay : public ::testing::Test {
protected:
    // One X display and one application serve the whole suite. The display is exported and xcb is
    // chosen before `QApplication` is built, so the toolkit connects to that display.
    static void SetUpTestSuite() {
        display_ = new test::XDisplay(1920, 1080);
        display_->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "ui_bar_display_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        // Points the program's data directory at a scratch folder for this suite.
        setDataDirectory(test::makeScratchDir("bar-display-data") + "/");
    }
    // The application goes first, while the display it is connected to still exists.
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        // A new window for each test, so no unfolding, move or hover carries over between tests.
        window = std::make_unique<MainWindow>(RecordConfig{});
        window->show();
        // The window must be exposed before real pointer input can reach it.
        ASSERT_TRUE(test::spinUntil([this] { return window->isVisible() && window->windowHandle()->isExposed(); }));
        test::movePointer(display(), {5, 1000});  // away from the bar
        test::spin(200);
    }
    QString display() const { return display_->name(); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    // Centres are mapped to global coordinates because the pointer is moved in screen coordinates.
    QPoint centreOf(const QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    void hover(const QWidget* widget) {
        test::movePointer(display(), centreOf(widget));
        // The wait gives the enter and leave events time to arrive and be handled.
        test::spin(300);
    }
    void click(const QWidget* widget) {
        test::clickAt(display(), centreOf(widget));
    }

    std::unique_ptr<MainWindow> window;
    static inline test::XDisplay* display_ = nullptr;
    static inline QApplication* application_ = nullptr;
};

TEST_F(BarOnDisplay, StartsCentredAtTheTopAndUnfoldsTheRowOnStart) {
    // Centred on the 1920-pixel screen: 960 - 160 = 800, at y = 0.
    EXPECT_EQ(window->pos(), QPoint(1920 / 2 - 320 / 2, 0));
    auto* row = window->findChild<QWidget*>("screenwidget");
    click(button("startBtn"));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }));
    EXPECT_EQ(window->size(), QSize(320, 88));
    // The minimum and maximum sizes are equal, so the unfolded bar cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // One screen: the whole screen, nothing to choose between.
    EXPECT_EQ(button("screen1Btn")->text(), QString::fromUtf8("整个屏幕"));
    EXPECT_FALSE(button("screen2Btn")->isVisible());
    EXPECT_FALSE(button("allScreenBtn")->isVisible());
    EXPECT_TRUE(button("selScreenBtn")->isVisible());
}

TEST_F(BarOnDisplay, HoverLightsEnabledButtonsAndLeavesDisabledOnesAlone) {
    QPushButton* stop = button("stopBtn");  // disabled while nothing records
    ASSERT_FALSE(stop->isEnabled());
    // The icon's cache key is unchanged only if hovering set no new icon.
    const qint64 stopIcon = stop->icon().cacheKey();
    hover(stop);
    EXPECT_EQ(stop->icon().cacheKey(), stopIcon);

    QPushButton* shoot = button("shootBtn");
    hover(shoot);
    // Hover changes arrive through events, so the icon is polled until it matches.
    EXPECT_TRUE(test::spinUntil([&] { return iconImage(shoot) == resourceImage("icon_shootmousein"); }));
    hover(button("startBtn"));
    EXPECT_TRUE(test::spinUntil([&] { return iconImage(shoot) == resourceImage("icon_shoot"); }));
    EXPECT_TRUE(test::spinUntil([&] { return iconImage(button("startBtn")) == resourceImage("icon_startmousein"); }));

    click(button("startBtn"));
    QPushButton* select = button("selScreenBtn");
    ASSERT_TRUE(test::spinUntil([&] { return select->isVisible(); }));
    hover(select);
    EXPECT_TRUE(test::spinUntil([&] { return select->styleSheet() == "color:red;font-size:12px;"; }));
    hover(button("moreBtn"));
    EXPECT_TRUE(test::spinUntil([&] { return select->styleSheet() == "color:black;font-size:12px;"; }));

    // A disabled row button keeps its colour and opens no preview.
    QPushButton* whole = button("screen1Btn");
    // Disabled here by hand, so its hover must leave the style without a colour.
    whole->setEnabled(false);
    hover(whole);
    EXPECT_EQ(whole->styleSheet(), "font-size:12px;");
    EXPECT_EQ(visiblePreview(), nullptr);
}

TEST_F(BarOnDisplay, ScreenButtonShowsAPreviewBelowTheBarOrAboveItNearTheBottom) {
    click(button("startBtn"));
    QPushButton* whole = button("screen1Btn");
    ASSERT_TRUE(test::spinUntil([&] { return whole->isVisible(); }));
    hover(whole);
    ASSERT_TRUE(test::spinUntil([] { return visiblePreview() != nullptr; }));
    EXPECT_EQ(whole->styleSheet(), "color:red;font-size:12px;");
    showScreen* preview = visiblePreview();
    EXPECT_EQ(preview->size(), QSize(480, 270));
    // The preview opens directly below the 88-row unfolded bar, at its left edge.
    EXPECT_EQ(preview->pos(), window->pos() + QPoint(0, 88));
    EXPECT_FALSE(preview->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull());

    hover(button("moreBtn"));
    EXPECT_TRUE(test::spinUntil([] { return visiblePreview() == nullptr; }));
    EXPECT_EQ(whole->styleSheet(), "color:black;font-size:12px;");

    // At y = 900, a preview below would end at 900 + 88 + 270 = 1258, past the 1080-row screen. It
    // opens above instead, at 900 - 270 = 630.
    window->move(800, 900);
    ASSERT_TRUE(test::spinUntil([&] { return window->pos() == QPoint(800, 900); }));
    hover(whole);
    ASSERT_TRUE(test::spinUntil([] { return visiblePreview() != nullptr; }));
    EXPECT_EQ(visiblePreview()->pos(), QPoint(800, 900 - 270));
}

TEST_F(BarOnDisplay, DraggingTheBarMovesIt) {
    const QPoint before = window->pos();
    // The drag grips the time label. Four steps of (25, 50) add up to (100, 200).
    const QPoint grip = centreOf(window->findChild<QLabel*>("timelabel"));
    test::movePointer(display(), grip);
    test::xdotool(display(), {"mousedown", "1"});
    test::spin(100);
    for (int step = 1; step <= 4; ++step) {
        test::movePointer(display(), grip + QPoint(25 * step, 50 * step));
        test::spin(100);
    }
    test::xdotool(display(), {"mouseup", "1"});
    EXPECT_TRUE(test::spinUntil([&] { return window->pos() == before + QPoint(100, 200); }))
        << window->pos().x() << "," << window->pos().y();
    // Released: moving on leaves it where it is.
    test::movePointer(display(), {5, 1000});
    test::spin(300);
    EXPECT_EQ(window->pos(), before + QPoint(100, 200));
}

// No notification area on this display: a hidden bar could never be found
// again, so closing only minimises it (a tray host's case: the tray tests).
TEST_F(BarOnDisplay, CloseRequestMinimisesTheBarWithoutANotificationArea) {
    // This display has no notification area, so no tray host is available.
    ASSERT_FALSE(window->trayHostAvailable());
    // The "more" popup's button says what it does here.
    window->openCloseAppPopup();
    CloseApp* popup = nullptr;
    // Keeps the last visible `CloseApp` found among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CloseApp*>(w); found && found->isVisible())
            popup = found;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->closeButton()->text(), QString::fromUtf8("最小化"));
    EXPECT_EQ(popup->closeButton()->toolTip(), QString::fromUtf8("最小化到任务栏"));
    popup->close();
    // The close request comes from outside, as a window manager sends it, and must leave the bar
    // minimised but still visible.
    ASSERT_TRUE(test::requestClose(display(), window->winId()));
    EXPECT_TRUE(test::spinUntil([&] { return window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
    // Restoring the bar brings it back out of its minimised state.
    window->showWindowNormally();
    EXPECT_TRUE(test::spinUntil([&] { return !window->isMinimized() && window->isVisible(); }));
}

}  // namespace
}  // namespace tavrisk
