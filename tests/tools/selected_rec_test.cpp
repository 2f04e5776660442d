// The blinking frame around a recorded region.
#include "tools/SelectedRec.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <set>

namespace tavrisk {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "selected_rec_test";
    static char* argv[] = {name, nullptr};
    // The function-local static creates the application once, on first use, and it lasts for the
    // rest of the process, shared by every test.
    static QApplication app(argc, argv);
    return app;
}

QString style(const SelectedRec& frame) {
    // The border child's style sheet carries the blink colour, so the tests read the colour from
    // it.
    return frame.border()->styleSheet();
}

// A nested event loop lets timers fire for `ms` milliseconds, then the single-shot timer quits it.
void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class SelectedRecTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the application exists before `frame`, a
    // widget, is built.
    QApplication& app_ = application();  // before any widget
    SelectedRec frame{QSize(1920, 1080)};
};

TEST_F(SelectedRecTest, HiddenUntilShownAroundARegion) {
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_EQ(style(frame), kSelectedRecBlueStyle);
    EXPECT_FALSE(frame.isBlinking());
    // Clicks go through to the recorded desktop.
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The corners are inclusive, so the region is 400 by 300 pixels.
    const QRect region(QPoint(100, 100), QPoint(499, 399));
    frame.showAround(region);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.pos(), QPoint(0, 0));
    EXPECT_TRUE(frame.border()->isVisible());
    EXPECT_EQ(frame.border()->geometry(), region);
    EXPECT_TRUE(frame.isBlinking());
    // Only the one-pixel ring is part of the window.
    EXPECT_TRUE(frame.mask().contains(QPoint(100, 250)));
    EXPECT_TRUE(frame.mask().contains(QPoint(499, 399)));
    EXPECT_FALSE(frame.mask().contains(QPoint(101, 250)));
    EXPECT_FALSE(frame.mask().contains(QPoint(300, 250)));
}

TEST_F(SelectedRecTest, TicksAlternateAndPauseLeavesItBlue) {
    frame.showAround(QRect(10, 10, 300, 200));
    frame.onBlinkTick();
    const QString afterOne = style(frame);
    frame.onBlinkTick();
    const QString afterTwo = style(frame);
    EXPECT_NE(afterOne, afterTwo);
    // The two ticks are compared as a set, because which colour comes first depends on blink state
    // shared between frames.
    const std::set<QString> both{afterOne, afterTwo};
    EXPECT_EQ(both, (std::set<QString>{kSelectedRecBlueStyle, kSelectedRecBlackStyle}));

    frame.stopBlinking();
    EXPECT_FALSE(frame.isBlinking());
    EXPECT_EQ(style(frame), kSelectedRecBlueStyle);
    frame.resumeBlinking();
    EXPECT_TRUE(frame.isBlinking());
}

TEST_F(SelectedRecTest, ColourCarriesOverToTheNextRecording) {
    frame.showAround(QRect(10, 10, 300, 200));
    frame.onBlinkTick();
    const QString last = style(frame);
    frame.stopBlinking();
    frame.hide();

    // The second recording continues from where the shared blink state stood.
    SelectedRec other(QSize(1920, 1080));
    other.showAround(QRect(50, 50, 100, 100));
    other.onBlinkTick();
    // Whatever colour the first frame's last tick left, the next frame's first tick gives the
    // other one.
    EXPECT_EQ(style(other), last == kSelectedRecBlackStyle ? kSelectedRecBlueStyle : kSelectedRecBlackStyle);
}

TEST_F(SelectedRecTest, TheTimerBlinksOnItsOwn) {
    frame.showAround(QRect(10, 10, 300, 200));
    frame.showAround(QRect(20, 20, 300, 200));  // a second recording restarts the same timer
    const QString before = style(frame);
    // 1300 ms of events with no manual tick must still change the colour.
    runEventsFor(1300);
    EXPECT_NE(style(frame), before);
    frame.stopBlinking();
    const QString still = style(frame);
    // After `stopBlinking`, the same wait leaves the colour unchanged.
    runEventsFor(1300);
    EXPECT_EQ(style(frame), still);
}

}  // namespace
}  // namespace tavrisk
