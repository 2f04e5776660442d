// The screen table built from the screens the windowing system reports.
#include "tools/ScreenTable.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// Builds a rectangle from inclusive corners, so (0,0)-(1919,1079) is 1920x1080, as the desktop
// sizes below expect.
QRect corners(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

const QRect kFullHd = corners(0, 0, 1919, 1079);

TEST(ScreenTable, SingleScreen) {
    ScreenTable t;
    refreshScreens(t, {{kFullHd, corners(0, 0, 1919, 1039), true}});
    EXPECT_EQ(t.screenCount, 1);
    EXPECT_EQ(t.desktopWidth, 1920);
    EXPECT_EQ(t.desktopHeight, 1080);
    EXPECT_EQ(t.screenRects, (std::map<int, QRect>{{0, kFullHd}}));
    EXPECT_EQ(t.availableRects, (std::map<int, QRect>{{0, corners(0, 0, 1919, 1039)}}));
    EXPECT_TRUE(t.sameSizeScreens);
    EXPECT_FALSE(t.screenAtNegativePosition);
    EXPECT_EQ(t.taskbarEdge, kTaskbarBottom);
}

// The edge is the side on which the primary's available area is inset. With both left and bottom
// inset, left is expected. With no inset the previous edge is kept, and a primary that is not at
// the origin reads the same.
TEST(ScreenTable, TaskbarEdgeFromThePrimaryAvailableArea) {
    struct Case {
        const char* layout;
        QRect primary;
        QRect available;
        int previousEdge;
        int expected;
    };
    const Case cases[] = {
        {"top, 40 px", kFullHd, corners(0, 40, 1919, 1079), kTaskbarBottom, kTaskbarTop},
        {"bottom", kFullHd, corners(0, 0, 1919, 1039), kTaskbarTop, kTaskbarBottom},
        {"right", kFullHd, corners(0, 0, 1859, 1079), kTaskbarBottom, kTaskbarRight},
        {"left, also shorter", kFullHd, corners(60, 0, 1919, 1019), kTaskbarBottom, kTaskbarLeft},
        {"none: edge kept", kFullHd, kFullHd, kTaskbarRight, kTaskbarRight},
        // X11 may place the primary screen anywhere on the root window.
        {"top, primary not at origin", corners(1920, 0, 3839, 1079), corners(1920, 30, 3839, 1079),
         kTaskbarBottom, kTaskbarTop},
        {"none, primary not at origin", corners(1920, 0, 3839, 1079), corners(1920, 0, 3839, 1079),
         kTaskbarBottom, kTaskbarBottom},
    };
    for (const Case& c : cases) {
        ScreenTable t;
        t.taskbarEdge = c.previousEdge;
        refreshScreens(t, {{c.primary, c.available, true}});
        EXPECT_EQ(t.taskbarEdge, c.expected) << c.layout;
    }
}

// The primary is moved to entry 0 and the other screens keep their given order, so left becomes 1
// and right 2. The desktop width, 5120, is the rightmost edge 5119 plus one.
TEST(ScreenTable, PrimaryIsEntryZeroAndTheOthersFollowInOrder) {
    const QRect left = corners(0, 0, 1279, 719);
    const QRect middle = corners(1280, 0, 3199, 1079);
    const QRect right = corners(3200, 0, 5119, 1079);
    ScreenTable t;
    refreshScreens(t, {{left, left, false}, {middle, middle.adjusted(0, 0, 0, -40), true}, {right, right, false}});
    EXPECT_EQ(t.screenCount, 3);
    EXPECT_EQ(t.desktopWidth, 5120);
    EXPECT_EQ(t.desktopHeight, 1080);
    EXPECT_EQ(t.primaryRect, middle);
    EXPECT_EQ(t.screenRects, (std::map<int, QRect>{{0, middle}, {1, left}, {2, right}}));
    EXPECT_EQ(t.availableRects.at(0), middle.adjusted(0, 0, 0, -40));
    EXPECT_EQ(t.availableRects.at(1), left);
    EXPECT_FALSE(t.sameSizeScreens);
    // Left of the primary, yet at a desktop coordinate the capture reaches.
    EXPECT_FALSE(t.screenAtNegativePosition);
}

// Once one refresh finds screens of different sizes, sameSizeScreens stays false, even for a
// single screen. The rectangles themselves are replaced on each refresh.
TEST(ScreenTable, SameSizeOnceClearedStaysCleared) {
    ScreenTable t;
    refreshScreens(t, {{kFullHd, kFullHd, true}, {corners(1920, 0, 3839, 1079), corners(1920, 0, 3839, 1079), false}});
    EXPECT_TRUE(t.sameSizeScreens);
    refreshScreens(t, {{kFullHd, kFullHd, true}, {corners(1920, 0, 3199, 719), corners(1920, 0, 3199, 719), false}});
    EXPECT_FALSE(t.sameSizeScreens);
    refreshScreens(t, {{kFullHd, kFullHd, true}});
    EXPECT_FALSE(t.sameSizeScreens);
    EXPECT_EQ(t.screenRects.size(), 1u);
}

// Only a negative desktop coordinate (a layout told relative to the primary
// screen) calls for the reset; where the primary lies does not.
TEST(ScreenTable, ScreenAtNegativePosition) {
    struct Case {
        const char* layout;
        QRect primary;
        QRect other;
        bool expected;
        QSize desktop;
    };
    // With the primary at (1920,1080), screens left of or above it still have coordinates of 0 or
    // more. The expected desktop spans from the lesser of 0 and the smallest coordinate to the far
    // edge. So "right of" is 5760x2160, counted from 0, and "left of, negative" is 3840 wide, from
    // -1920 to 1919.
    const QRect primary = corners(1920, 1080, 3839, 2159);
    const QRect origin = corners(0, 0, 1919, 1079);
    const Case cases[] = {
        {"right of", primary, corners(3840, 1080, 5759, 2159), false, {5760, 2160}},
        {"below", primary, corners(1920, 2160, 3839, 3239), false, {3840, 3240}},
        {"left of", primary, corners(0, 1080, 1919, 2159), false, {3840, 2160}},
        {"above", primary, corners(1920, 0, 3839, 1079), false, {3840, 2160}},
        {"left of, negative", origin, corners(-1920, 0, -1, 1079), true, {3840, 1080}},
        {"above, negative", origin, corners(0, -1080, 1919, -1), true, {1920, 2160}},
    };
    for (const Case& c : cases) {
        ScreenTable t;
        refreshScreens(t, {{c.primary, c.primary, true}, {c.other, c.other, false}});
        EXPECT_EQ(t.screenAtNegativePosition, c.expected) << c.layout;
        EXPECT_EQ(QSize(t.desktopWidth, t.desktopHeight), c.desktop) << c.layout;
    }
}

}  // namespace
}  // namespace tavrisk
