// The bar on two monitors whose primary one is on the right (Xorg with the
// dummy driver).
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "app/DataDirectory.h"
#include "app/RecordConfig.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString windowProperty(const QString& display, WId window, const char* property) {
    QByteArray out;
    test::runProgram("xprop", {"-display", display, "-id", QString::number(window), property}, &out);
    return QString::fromUtf8(out).trimmed();
}

// Where the bar goes and what it offers when the primary monitor is the
// right one: every choice, no reset (X11 coordinates never go negative), the
// bar at the top of the primary monitor without taking the keyboard, and an
// unfolded row that stays on the monitor near its foot.
TEST(BarOnTwoMonitors, OpensOnThePrimaryMonitorWithEveryChoice) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"--primary=1", "1280x1024", "1920x1080"}).at("DISPLAY");

    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "ui_bar_reset_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    setDataDirectory(test::makeScratchDir("bar-reset-data") + "/");

    MainWindow window(RecordConfig{}, false);
    window.show();
    ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000));
    auto button = [&window](const char* objectName) { return window.findChild<QPushButton*>(objectName); };
    auto* row = window.findChild<QWidget*>("screenwidget");
    auto centreOf = [](const QWidget* w) { return w->mapToGlobal(w->rect().center()); };

    // The primary monitor DUMMY1 lies right of the smaller DUMMY0.
    const QRect bar = test::windowGeometry(display, window.winId());
    EXPECT_EQ(bar, QRect(1280 + 1920 / 2 - 160, 0, 320, 44));
    // What a window manager reads before it hands a new window the keyboard.
    const QString userTime = windowProperty(display, window.winId(), "_NET_WM_USER_TIME");
    EXPECT_TRUE(userTime.endsWith("= 0")) << userTime.toStdString();

    test::clickAt(display, centreOf(button("startBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 10000));
    EXPECT_EQ(button("screen1Btn")->text(), QString::fromUtf8("主屏幕"));
    for (const char* open : {"screen2Btn", "allScreenBtn", "selScreenBtn"})
        EXPECT_TRUE(button(open)->isEnabled() && button(open)->isVisible()) << open;
    EXPECT_FALSE(button("resetScreenBtn")->isVisible());

    // Folded near the foot of the primary monitor, then unfolded.
    window.showCompact();
    window.move(1500, 1080 - 60);
    test::spinUntil([] { return false; }, 200);
    test::clickAt(display, centreOf(button("startBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 10000));
    test::spinUntil([] { return false; }, 200);
    const QRect unfolded = test::windowGeometry(display, window.winId());
    EXPECT_EQ(unfolded.height(), 88);
    EXPECT_TRUE(QRect(1280, 0, 1920, 1080).contains(unfolded)) << unfolded.y();
}

}  // namespace
}  // namespace tavrisk
