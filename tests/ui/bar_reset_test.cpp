// The bar on two monitors whose primary one is on the right (Xorg with the
// dummy driver): only the primary screen can be chosen until the user lets
// the reset make the left monitor primary, answering its question with a
// real key press.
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
#include <QThread>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

TEST(BarOnTwoMonitors, ResetMakesTheLeftMonitorPrimaryAndOpensTheRow) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start").at("DISPLAY");
    test::xrandr(display, {"--output", "DUMMY0", "--pos", "0x0", "--output", "DUMMY1", "--pos", "1920x0", "--primary"});
    QElapsedTimer settled;
    settled.start();
    while (!test::xrandr(display, {"--listmonitors"}).contains("+*DUMMY1 1920/508x1080/286+1920+0") &&
           settled.elapsed() < 10000)
        QThread::msleep(100);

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

    // Set up with a screen left of the primary one.
    for (const char* locked : {"screen2Btn", "allScreenBtn", "selScreenBtn"})
        EXPECT_FALSE(button(locked)->isEnabled()) << locked;
    EXPECT_TRUE(button("resetScreenBtn")->isVisibleTo(row));

    test::clickAt(display, centreOf(button("startBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 10000));
    EXPECT_EQ(button("screen1Btn")->text(), QString::fromUtf8("主屏幕"));
    EXPECT_TRUE(button("screen2Btn")->isVisible());
    EXPECT_FALSE(button("screen2Btn")->isEnabled());
    EXPECT_TRUE(button("resetScreenBtn")->isVisible());

    // The question box blocks in its own loop; the answer comes from outside.
    QProcess answer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    answer.setProcessEnvironment(environment);
    answer.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", QString::fromUtf8("^重置主屏幕$"),
                             "windowfocus", "--sync", "%1", "key", "Return"});
    test::clickAt(display, centreOf(button("resetScreenBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return !button("resetScreenBtn")->isVisible(); }, 30000));
    answer.waitForFinished(10000);

    for (const char* opened : {"screen2Btn", "allScreenBtn", "selScreenBtn"})
        EXPECT_TRUE(button(opened)->isEnabled()) << opened;
    const QString state = test::xrandr(display, {"--query"});
    EXPECT_TRUE(state.contains("DUMMY0 connected primary 1920x1080+0+0")) << state.toStdString();
    EXPECT_TRUE(state.contains("DUMMY1 connected 1920x1080+1920+0")) << state.toStdString();
}

}  // namespace
}  // namespace tavrisk
