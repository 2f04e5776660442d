// Two monitors on a real X server (Xorg with the dummy driver): the screen
// table sees both, and the reset makes the leftmost one primary through
// XRandR.
#include "TestServices.h"
#include "tools/PrimaryScreenReset.h"
#include "tools/ScreenTable.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>

namespace tavrisk {
namespace {

// The server may still be settling the layout when xrandr returns.
bool waitForMonitors(const QString& display, const QString& expected) {
    QElapsedTimer waited;
    waited.start();
    while (!test::xrandr(display, {"--listmonitors"}).contains(expected)) {
        if (waited.elapsed() > 10000)
            return false;
        QThread::msleep(100);
    }
    return true;
}

std::map<int, QPoint> positionsOf(DisplayLayout& layout) {
    std::map<int, QPoint> positions;
    for (const AttachedDisplay& d : layout.attachedDisplays())
        if (d.position)
            positions[d.index] = *d.position;
    return positions;
}

TEST(MonitorLayoutXorg, LeftmostScreenBecomesPrimary) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start").at("DISPLAY");
    // DUMMY0 left of and 200 px lower than the primary DUMMY1.
    test::xrandr(display, {"--output", "DUMMY0", "--pos", "0x200", "--output", "DUMMY1", "--pos", "1920x0",
                     "--primary"});
    ASSERT_TRUE(waitForMonitors(display, "+*DUMMY1 1920/508x1080/286+1920+0"));

    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "monitor_layout_xorg_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    ScreenTable table;
    refreshScreens(table);
    EXPECT_EQ(table.screenCount, 2);
    EXPECT_EQ(table.desktopWidth, 3840);
    EXPECT_EQ(table.desktopHeight, 1280);
    EXPECT_EQ(table.primaryRect, QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(table.screenRects.at(1), QRect(0, 200, 1920, 1080));
    // Left of the primary, but at a place on the desktop the capture reaches.
    EXPECT_FALSE(table.screenAtNegativePosition);

    const auto layout = openDisplayLayout(display.toLocal8Bit());
    ASSERT_TRUE(layout);
    EXPECT_EQ(positionsOf(*layout), (std::map<int, QPoint>{{0, {-1920, 200}}, {1, {0, 0}}}));

    ASSERT_TRUE(resetPrimaryScreen(*layout));
    EXPECT_EQ(positionsOf(*layout), (std::map<int, QPoint>{{0, {0, 0}}, {1, {1920, 0}}}));
    const QString state = test::xrandr(display, {"--query"});
    EXPECT_TRUE(state.contains("DUMMY0 connected primary 1920x1080+0+0")) << state.toStdString();
    EXPECT_TRUE(state.contains("DUMMY1 connected 1920x1080+1920+0")) << state.toStdString();
    EXPECT_TRUE(state.contains("current 3840 x 1080")) << state.toStdString();

    // The toolkit hears of the change through RandR events.
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1920, 1080) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    refreshScreens(table);
    EXPECT_EQ(table.primaryRect, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(table.screenRects.at(1), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(table.desktopHeight, 1080);
    EXPECT_FALSE(table.screenAtNegativePosition);

    // Nothing left to change a second time.
    ASSERT_TRUE(resetPrimaryScreen(*layout));
    EXPECT_EQ(positionsOf(*layout), (std::map<int, QPoint>{{0, {0, 0}}, {1, {1920, 0}}}));
}

}  // namespace
}  // namespace tavrisk
