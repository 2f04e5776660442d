// The tray, its menu, the "more" popup and thread message boxes inside one
// program on a real X display with a tray host: widget tables, real clicks on
// the tray icon, and worker threads that wait for the user.
#include "DesktopInput.h"
#include "TestFiles.h"
#include "TestServices.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "ui/CloseApp.h"
#include "ui/MainWindow.h"
#include "ui/TrayMenu.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

using test::TrayHost;

// Size of the X display each test in the suite shares; SetUpTestSuite creates it.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Lets the toolkit run while waiting for `condition`.
bool processUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    // Polls in 20 ms steps and checks `condition` only after a round of events, so even a
    // condition that is already true costs one pass, and a timeout of 0 still gives one pass. Each
    // step may spend up to 20 ms in processEvents plus 20 ms asleep, so the real wait can come to
    // about twice `timeoutMs`.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Returns the first visible CloseApp among the top-level widgets, or nullptr. The popup counts as
// top-level because it is built with no parent widget, as CloseAppHasItsButtons checks.
CloseApp* openPopup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<CloseApp*>(w); popup && popup->isVisible())
            return popup;
    return nullptr;
}

// All tests share one X display, one tray host and one QApplication. The display's environment and
// the platform variables are set before the application is built, so xcb connects to that display.
// TearDownTestSuite deletes them in the reverse order.
class TrayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = new test::XDisplay(kWidth, kHeight);
        display->exportToEnvironment();
        trayHost = new TrayHost(display->name());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The tray is the X11 one: no desktop bus to find another on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        // These are static because QApplication keeps references to argc and argv for its whole
        // life. Locals would dangle once SetUpTestSuite returns.
        static int argc = 1;
        static char name[] = "ui_tray_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        // Closing the bar, as several tests do, then does not ask the shared application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        setDataDirectory(test::makeScratchDir("ui-tray-data") + "/");
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        delete trayHost;
        trayHost = nullptr;
        delete display;
        display = nullptr;
    }
    static inline QApplication* application = nullptr;
    static inline test::XDisplay* display = nullptr;
    static inline TrayHost* trayHost = nullptr;
};

TEST_F(TrayTest, TrayMenuHasItsEntriesInOrder) {
    TrayMenu menu;
    struct Entry {
        const char* text;  // nullptr: a separator
        bool icon;
    };
    const Entry entries[] = {
        {"自动滚动指定窗口", true}, {"区域截图/录制", true}, {nullptr, false}, {"帮助", true},
        {"用户反馈", true},         {nullptr, false},       {"设置", true},    {"打开保存目录", false},
        {"显示主界面", true},       {"退出", true},
    };
    const QList<QAction*> actions = menu.actions();
    // The counts must match so that each action lines up with its table row below.
    ASSERT_EQ(actions.size(), int(std::size(entries)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        QAction* action = actions[i];
        if (!entries[i].text) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->text(), QString::fromUtf8(entries[i].text));
        EXPECT_EQ(action->parent(), &menu);
        EXPECT_EQ(action->font().pixelSize(), 12);
        EXPECT_EQ(!action->icon().isNull(), entries[i].icon);
        EXPECT_TRUE(action->isEnabled());
    }
}

TEST_F(TrayTest, EachTrayEntrySaysWhatWasChosen) {
    TrayMenu menu;
    std::vector<std::string> emitted;
    // Each slot records a fixed name. The names are string literals, so the captured pointers
    // outlive the connections.
    const auto note = [&](const char* what) { return [&emitted, what] { emitted.push_back(what); }; };
    QObject::connect(&menu, &TrayMenu::xscreen, note("xscreen"));
    QObject::connect(&menu, &TrayMenu::setting, note("setting"));
    QObject::connect(&menu, &TrayMenu::showSaveDir, note("showSaveDir"));
    QObject::connect(&menu, &TrayMenu::resetWin, note("resetWin"));
    QObject::connect(&menu, &TrayMenu::quitApp, note("quitApp"));
    QObject::connect(&menu, &TrayMenu::mainWinHideBorder, note("mainWinHideBorder"));
    QObject::connect(&menu, &TrayMenu::mainWinShowBorder, note("mainWinShowBorder"));
    QObject::connect(&menu, &TrayMenu::onlyScrollWin, [&](WId window, QRect rect) {
        emitted.push_back("onlyScrollWin " + std::to_string(window) + " " + std::to_string(rect.width()));
    });
    // The picker stub answers at once with window 42 and a 300-wide rectangle. Triggering entry 0
    // therefore emits all three signals in one call, in the order the first case expects.
    menu.setWindowPicker([](std::function<void(WId, QRect)> chosen) { chosen(42, QRect(0, 0, 300, 200)); });
    const QList<QAction*> actions = menu.actions();
    // The indexes are positions in the entry table above. The separators (2, 5) and help and
    // feedback (3, 4) have no case here.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"mainWinHideBorder", "onlyScrollWin 42 300", "mainWinShowBorder"}},
        {1, {"xscreen"}},
        {6, {"setting"}},
        {7, {"showSaveDir"}},
        {8, {"resetWin"}},
        {9, {"quitApp"}},
    };
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        emitted.clear();
        actions[index]->trigger();
        EXPECT_EQ(emitted, expected);
    }
}

TEST_F(TrayTest, SetBlockedAddressesOnlyItsEntry) {
    struct Case {
        const char* key;
        bool blocked;
        bool scrollEnabled;
        bool settingEnabled;
    };
    // Only the exact keys "scroll" and "setting" disable anything. "xscreen", an empty key and a
    // differently cased "Setting" leave every entry enabled.
    const Case cases[] = {
        {"scroll", true, false, true},   {"scroll", false, true, true},   {"setting", true, true, false},
        {"setting", false, true, true},  {"xscreen", true, true, true},   {"", true, true, true},
        {"Setting", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.blocked ? " blocked" : " free"));
        // A fresh menu for each case, so an earlier block cannot carry over.
        TrayMenu menu;
        menu.setBlocked(QString::fromLatin1(c.key), c.blocked);
        const QList<QAction*> actions = menu.actions();
        EXPECT_EQ(actions[0]->isEnabled(), c.scrollEnabled);
        EXPECT_EQ(actions[6]->isEnabled(), c.settingEnabled);
        for (int other : {1, 3, 4, 7, 8, 9})
            EXPECT_TRUE(actions[other]->isEnabled());
    }
}

TEST_F(TrayTest, CloseAppHasItsButtons) {
    QWidget bar;
    CloseApp popup(&bar);
    EXPECT_EQ(popup.objectName(), "CloseApp");
    EXPECT_EQ(popup.windowTitle(), "Dialog");
    EXPECT_EQ(popup.size(), QSize(49, 66));
    EXPECT_EQ(popup.parentWidget(), nullptr);
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup.styleSheet(), "background-color: rgba(245, 245, 245, 0.9);\nborder-radius: 4px 4px;");
    struct Row {
        const char* name;
        QRect geometry;
        const char* text;
        const char* toolTip;
        bool icon;
    };
    // Both buttons sit one pixel past the popup's left edge and are 51 wide inside a popup 49
    // wide.
    const Row rows[] = {
        {"settingBtn", {-1, 0, 51, 31}, "", "设置", true},
        {"closeBtn", {-1, 35, 51, 31}, "隐藏", "隐藏到托盘", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* button = popup.findChild<QPushButton*>(row.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), row.geometry);
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.toolTip));
        EXPECT_EQ(button->styleSheet(), "font-size:12px;");
        EXPECT_EQ(!button->icon().isNull(), row.icon);
        if (row.icon)
            EXPECT_EQ(button->iconSize(), QSize(20, 20));
    }
}

TEST_F(TrayTest, PopupGoesBelowTheBarUnlessTheScreensFootIsTooNear) {
    struct Case {
        QPoint bar;
        int availableHeight;
        QPoint popup;
    };
    // The popup's x is always the bar's x plus 271. It goes 44 below the bar's top when the bar's
    // y plus 110 stays within the available height, and otherwise 66 above it. For example 690 +
    // 110 = 800 fits and gives 734, while 691 gives 691 - 66 = 625.
    const Case cases[] = {
        {{480, 0}, 800, {751, 44}},
        {{480, 690}, 800, {751, 734}},   // 690 + 110 = 800: just fits below
        {{480, 691}, 800, {751, 625}},   // one pixel lower: above the bar
        {{0, 756}, 800, {271, 690}},     // at the very foot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar.y());
        EXPECT_EQ(CloseApp::placeFor(c.bar, c.availableHeight), c.popup);
    }
}

TEST_F(TrayTest, ClosingHidesTheBarAndClickingTheTrayIconBringsItBack) {
    MainWindow window(RecordConfig{});
    window.show();
    // A null point means the tray host never showed the icon.
    const QPoint icon = trayHost->waitForIcon();
    ASSERT_FALSE(icon.isNull());
    ASSERT_TRUE(processUntil([&] { return window.isVisible(); }));
    // Closing only hides the bar; the hasQuit check below tells it apart from the quit entry.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.hasQuit());

    test::clickAt(display->name(), icon);
    EXPECT_TRUE(processUntil([&] { return window.isVisible(); })) << "a click on the icon shows the bar";
    // Clicks closer together than the double-click time make a double click,
    // which is not a second click.
    const int apart = QApplication::doubleClickInterval() + 200;
    // The wait keeps processing events, so the previous click's effect is delivered while it
    // waits.
    auto waitApart = [apart] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < apart)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    waitApart();
    test::clickAt(display->name(), icon);
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); })) << "a second click hides it";
    waitApart();
    test::clickAt(display->name(), icon);
    EXPECT_TRUE(processUntil([&] { return window.isVisible(); }));
}

TEST_F(TrayTest, RightClickOnTheIconOpensTheMenu) {
    MainWindow window(RecordConfig{});
    window.show();
    const QPoint icon = trayHost->waitForIcon();
    ASSERT_FALSE(icon.isNull());
    processUntil([&] { return window.isVisible(); });
    // Button 3 is the right mouse button.
    test::clickAt(display->name(), icon, 3);
    TrayMenu* menu = window.trayContextMenu();
    ASSERT_TRUE(processUntil([&] { return menu->isVisible(); }));
    // Entry 6 is "设置", the same index TrayMenuHasItsEntriesInOrder fixes.
    EXPECT_TRUE(menu->actions()[6]->isEnabled()) << "nothing records: settings are open to change";
    menu->hide();
}

TEST_F(TrayTest, MorePopupAtTheScreensFootOpensAboveTheBarAndGoesWhenFocusLeaves) {
    MainWindow window(RecordConfig{});
    // This is the available height of the primary screen. The second case puts the bar 44 above
    // it, too near the foot for the popup to fit below, so the popup goes 66 above the bar's top.
    const int foot = QApplication::primaryScreen()->availableGeometry().height();
    struct Case {
        int barY;
        int popupY;
    };
    for (const Case& c : {Case{0, 44}, Case{foot - 44, foot - 44 - 66}}) {
        SCOPED_TRACE(c.barY);
        window.move(400, c.barY);
        window.show();
        // Moves on X arrive asynchronously, so the test waits for the new position before placing
        // the popup.
        ASSERT_TRUE(processUntil([&] { return window.isVisible() && window.pos() == QPoint(400, c.barY); }));
        window.openCloseAppPopup();
        QPointer<CloseApp> popup = openPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->pos(), QPoint(400 + 271, c.popupY));
        // Delete-on-close is what lets the QPointer turn null once the popup goes.
        EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(popup->settingButton()->isEnabled());
        ASSERT_TRUE(processUntil([&] { return popup->isActiveWindow(); })) << "the popup takes the focus";
        // The condition is never true, so this only runs events for about 300 ms.
        processUntil([] { return false; }, 300);  // let it paint
        // The user clicks somewhere else: the bar takes the focus.
        test::xdotool(display->name(), {"windowfocus", "--sync", QString::number(window.winId())});
        EXPECT_TRUE(processUntil([&] { return popup.isNull(); })) << "the popup closes and is deleted";
    }
}

TEST_F(TrayTest, PopupHideButtonHidesTheBar) {
    MainWindow window(RecordConfig{});
    window.show();
    ASSERT_TRUE(processUntil([&] { return window.isVisible(); }));
    window.openCloseAppPopup();
    QPointer<CloseApp> popup = openPopup();
    ASSERT_NE(popup, nullptr);
    processUntil([&] { return popup->isActiveWindow(); });
    // The pointer over "隐藏" turns it red, and away black again.
    const QPoint hide = popup->mapToGlobal(popup->closeButton()->geometry().center());
    test::xdotool(display->name(), {"mousemove", QString::number(hide.x()), QString::number(hide.y())});
    EXPECT_TRUE(processUntil([&] { return popup->closeButton()->styleSheet() == "color:red;font-size:12px;"; }));
    // 33 pixels up leaves "隐藏", which starts 35 down and is 31 high, and lands on the settings
    // button above it.
    test::xdotool(display->name(), {"mousemove", QString::number(hide.x()), QString::number(hide.y() - 33)});
    EXPECT_TRUE(processUntil([&] { return popup->closeButton()->styleSheet() == "color:black;font-size:12px;"; }));
    test::clickAt(display->name(), hide);
    // The popup has been deleted and the bar hidden in the same step.
    EXPECT_TRUE(processUntil([&] { return popup.isNull() && !window.isVisible(); }));
    // Hiding to the tray is not quitting.
    EXPECT_FALSE(window.hasQuit());
}

}  // namespace
}  // namespace tavrisk
