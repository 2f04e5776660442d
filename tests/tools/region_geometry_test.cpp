// The overlay's arithmetic, case by case.
#include "tools/RegionGeometry.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// Corner-form QRects are inclusive, so two equal points give a 1x1 rectangle, not an empty one.
TEST(RegionGeometry, RectangleOfTwoPointsIgnoresTheirOrder) {
    const QRect downRight = rectOfPoints({10, 20}, {110, 70});
    EXPECT_EQ(downRight, QRect(QPoint(10, 20), QPoint(110, 70)));
    EXPECT_EQ(rectOfPoints({110, 70}, {10, 20}), downRight);  // dragged up-left
    EXPECT_EQ(rectOfPoints({110, 20}, {10, 70}), downRight);  // up-right to down-left
    EXPECT_EQ(rectOfPoints({5, 5}, {5, 5}), QRect(5, 5, 1, 1));
}

// A handle square is 6x6 and reaches 3 pixels before its point and 2 after: for the corner (10,20)
// it spans (7,17) to (12,22). The squares are indexed by the handle constant minus one. Midpoints
// are truncated, so the top handle of x 10..21 sits at 15, not 15.5.
TEST(RegionGeometry, HandleSquaresSitOnCornersAndIntegerMidpoints) {
    const HandleSquares squares = handleSquares(QRect(QPoint(10, 20), QPoint(21, 31)));
    EXPECT_EQ(squares[kHandleTopLeft - 1], QRect(QPoint(7, 17), QPoint(12, 22)));
    EXPECT_EQ(squares[kHandleBottomRight - 1], QRect(QPoint(18, 28), QPoint(23, 33)));
    EXPECT_EQ(squares[kHandleTop - 1], handleSquare({15, 20}));    // (10+21)/2
    EXPECT_EQ(squares[kHandleLeft - 1], handleSquare({10, 25}));   // (20+31)/2
    EXPECT_EQ(squares[kHandleBottom - 1], handleSquare({15, 31}));
    EXPECT_EQ(squares[kHandleRight - 1], handleSquare({21, 25}));
    EXPECT_EQ(handleSquare({0, 0}).size(), QSize(6, 6));
}

// The wide selection checks the edges of a square. Corner (100,100) has a square from 97 to 102,
// so (97,97) and (102,102) hit it, while (96,100) and (103,100) miss, and (103,100) is also far
// from the top midpoint at 200. The centre (200,150) hits nothing.
TEST(RegionGeometry, HitTestingTriesCornersFirst) {
    struct Case {
        QRect selection;
        QPoint point;
        int handle;
    };
    const QRect wide(QPoint(100, 100), QPoint(300, 200));
    // In a tiny selection all eight squares overlap; the order decides.
    const QRect tiny(QPoint(100, 100), QPoint(102, 102));
    const Case cases[] = {
        {wide, {100, 100}, kHandleTopLeft},  {wide, {97, 97}, kHandleTopLeft},
        {wide, {96, 100}, kNoHandle},        {wide, {102, 102}, kHandleTopLeft},
        {wide, {103, 100}, kNoHandle},       {wide, {200, 100}, kHandleTop},
        {wide, {300, 100}, kHandleTopRight}, {wide, {300, 150}, kHandleRight},
        {wide, {300, 200}, kHandleBottomRight}, {wide, {200, 200}, kHandleBottom},
        {wide, {100, 200}, kHandleBottomLeft},  {wide, {100, 150}, kHandleLeft},
        {wide, {200, 150}, kNoHandle},
        {tiny, {101, 101}, kHandleTopLeft},  {tiny, {103, 99}, kHandleTop},
        {tiny, {104, 99}, kHandleTopRight},  {tiny, {104, 103}, kHandleRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(hitHandle(handleSquares(c.selection), c.point), c.handle);
    }
}

// Moving a corner handle sets that corner to the mouse, and the result is normalised. Dragging
// top-left to (400,260), past the fixed corner (300,200), gives (300,200)-(400,260): the fixed
// corner becomes the top-left. An edge handle changes one coordinate only, so the left handle at y
// 999 keeps the height.
TEST(RegionGeometry, ResizingFollowsTheHandleAndFlipsPastTheOppositeSide) {
    const QRect r(QPoint(100, 100), QPoint(300, 200));
    struct Case {
        const char* what;
        int handle;
        QPoint mouse;
        QRect expected;
    };
    const Case cases[] = {
        {"top-left inward", kHandleTopLeft, {150, 120}, QRect(QPoint(150, 120), QPoint(300, 200))},
        {"top-left past bottom-right flips", kHandleTopLeft, {400, 260},
         QRect(QPoint(300, 200), QPoint(400, 260))},
        {"top-right", kHandleTopRight, {350, 50}, QRect(QPoint(100, 50), QPoint(350, 200))},
        {"bottom-left", kHandleBottomLeft, {50, 250}, QRect(QPoint(50, 100), QPoint(300, 250))},
        {"bottom-right", kHandleBottomRight, {320, 220}, QRect(QPoint(100, 100), QPoint(320, 220))},
        {"bottom-right past top-left", kHandleBottomRight, {40, 60},
         QRect(QPoint(40, 60), QPoint(100, 100))},
        {"left keeps the height", kHandleLeft, {80, 999}, QRect(QPoint(80, 100), QPoint(300, 200))},
        {"left past the right side", kHandleLeft, {350, 0}, QRect(QPoint(300, 100), QPoint(350, 200))},
        {"top keeps the width", kHandleTop, {999, 90}, QRect(QPoint(100, 90), QPoint(300, 200))},
        {"top past the bottom", kHandleTop, {0, 230}, QRect(QPoint(100, 200), QPoint(300, 230))},
        {"right", kHandleRight, {310, 0}, QRect(QPoint(100, 100), QPoint(310, 200))},
        {"bottom", kHandleBottom, {0, 190}, QRect(QPoint(100, 100), QPoint(300, 190))},
        {"no handle leaves it", kNoHandle, {0, 0}, r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resizeByHandle(r, c.handle, c.mouse), c.expected);
    }
}

// Each axis is clamped on its own, so a move blocked on x still moves on y. In this picture the
// right edge may equal the width: the 100-wide rectangle pushed right ends at x 701..800, not
// 700..799, and the same holds for the bottom at 600.
TEST(RegionGeometry, MovingStaysInThePictureAxisByAxis) {
    const QSize picture(800, 600);
    const QRect r(QPoint(100, 100), QPoint(199, 149));  // 100 x 50
    struct Case {
        const char* what;
        QPoint delta;
        QRect expected;
    };
    const Case cases[] = {
        {"free move", {10, -20}, r.translated(10, -20)},
        {"against the left edge, vertical part kept", {-150, 30}, QRect(0, 130, 100, 50)},
        {"against the top edge, horizontal part kept", {40, -500}, QRect(140, 0, 100, 50)},
        {"right edge may reach the picture width", {900, 0}, QRect(QPoint(701, 100), QPoint(800, 149))},
        {"bottom edge may reach the picture height", {0, 900}, QRect(QPoint(100, 551), QPoint(199, 600))},
        {"into the corner", {-999, -999}, QRect(0, 0, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(moveClamped(r, c.delta, picture), c.expected);
    }
}

// Below the selection, the toolbar's right edge lines up with the selection's: right 799 + 1 - 300
// = 500, and y is bottom + 4. The left case would give 109 + 1 - 300 = -191 and is held at 0. With
// bottom 1028 it still goes below, at 1032. With bottom 1029 it goes above, at top - 53 = 547.
// When top is 49 it goes inside at y 49. Top 50 puts it above at -3.
TEST(RegionGeometry, ToolbarGoesBelowAboveOrInside) {
    const QSize toolbar(300, 50);
    const int screenHeight = 1080;
    struct Case {
        const char* what;
        QRect selection;
        QPoint expected;
    };
    const Case cases[] = {
        {"below, right edges aligned", QRect(QPoint(400, 100), QPoint(799, 399)), {500, 403}},
        {"held at the left edge", QRect(QPoint(10, 100), QPoint(109, 199)), {0, 203}},
        {"last row that fits below", QRect(QPoint(400, 100), QPoint(799, 1028)), {500, 1032}},
        {"above near the bottom", QRect(QPoint(400, 600), QPoint(799, 1029)), {500, 547}},
        {"inside when no room above", QRect(QPoint(400, 49), QPoint(799, 1079)), {500, 49}},
        {"above when just enough room", QRect(QPoint(400, 50), QPoint(799, 1079)), {500, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toolbarPosition(c.selection, toolbar, screenHeight), c.expected);
    }
}

// The magnifier is offset (4,26) from the cursor. At x 674, 674 + 4 + 122 = 800 still fits the
// 800-wide overlay. At 675 it flips to 675 - 126 = 549. In the same way, y 452 fits (452 + 26 +
// 122 = 600), and 453 flips to 453 - 148 = 305.
TEST(RegionGeometry, MagnifierSitsBesideTheCursorAndFlipsNearEdges) {
    const QSize overlay(800, 600);
    const QSize magnifier(122, 122);
    struct Case {
        const char* what;
        QPoint cursor;
        QPoint expected;
    };
    const Case cases[] = {
        {"right of and below", {100, 100}, {104, 126}},
        {"last x that fits right", {674, 100}, {678, 126}},
        {"flips left", {675, 100}, {549, 126}},
        {"last y that fits below", {100, 452}, {104, 478}},
        {"flips up", {100, 453}, {104, 305}},
        {"bottom-right corner", {799, 599}, {673, 451}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(magnifierPosition(c.cursor, magnifier, overlay), c.expected);
    }
}

// Zoom is expected only with the cursor from x 16 to 784 and y 12 to 588 in an 800x600 overlay;
// one pixel further out, on any side, turns it off. Only when zooming is the source checked to lie
// inside the overlay.
TEST(RegionGeometry, MagnifierZoomsOnlyAwayFromEdges) {
    const QSize overlay(800, 600);
    struct Case {
        QPoint cursor;
        bool zoom;
    };
    const Case cases[] = {
        {{16, 12}, true},   {{15, 300}, false}, {{400, 11}, false}, {{784, 588}, true},
        {{785, 300}, false}, {{400, 589}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x() << "," << c.cursor.y());
        EXPECT_EQ(magnifierHasZoom(c.cursor, overlay), c.zoom);
        if (c.zoom) {
            EXPECT_TRUE(QRect(QPoint(0, 0), overlay).contains(magnifierSource(c.cursor)));
        }
    }
    // The source is 30x22 with the cursor 15 and 11 pixels in: (100,100) gives (85,89).
    EXPECT_EQ(magnifierSource({100, 100}), QRect(85, 89, 30, 22));
}

// With a label height of 25, the label goes 26 pixels above the top-left (100 gives 74, 26 gives
// 0). From y 25 down it stays inside the selection and raise is set. Negative corners are clamped
// to (0,0).
TEST(RegionGeometry, SizeLabelAboveTheSelectionOrInsideAtTheTop) {
    struct Case {
        QPoint topLeft;
        LabelPlacement expected;
    };
    const Case cases[] = {
        {{100, 100}, {{100, 74}, false}},
        {{100, 26}, {{100, 0}, false}},
        {{100, 25}, {{100, 25}, true}},
        {{-5, -8}, {{0, 0}, true}},
    };
    for (const Case& c : cases) {
        const LabelPlacement got = sizeLabelPosition(c.topLeft, 25);
        EXPECT_EQ(got.topLeft, c.expected.topLeft);
        EXPECT_EQ(got.raise, c.expected.raise);
    }
}

// Each half is truncated: an 11-wide rectangle from 0 still centres at 5, and height 3 from y 200
// gives 201.
TEST(RegionGeometry, CentreUsesTruncatedHalves) {
    EXPECT_EQ(rectCentre(QRect(0, 0, 10, 10)), QPoint(5, 5));
    EXPECT_EQ(rectCentre(QRect(0, 0, 11, 11)), QPoint(5, 5));
    EXPECT_EQ(rectCentre(QRect(100, 200, 1, 3)), QPoint(100, 201));
}

// A window is clipped to the desktop, and one within two pixels of the whole desktop counts as the
// desktop. In that case the result is the available area of the screen under the cursor.
// (-1,-1,1921,1079) is off by at most 2 on each edge, while width 1917 is 3 short and stays a
// window.
TEST(RegionGeometry, DetectedSelection) {
    ScreenAreas one;
    one.screenCount = 1;
    one.desktop = QSize(1920, 1080);
    one.screenRects[0] = QRect(0, 0, 1920, 1080);
    one.availableRects[0] = QRect(0, 0, 1920, 1040);
    ScreenAreas two = one;
    two.screenCount = 2;
    two.desktop = QSize(3840, 1080);
    two.screenRects[1] = QRect(1920, 0, 1920, 1080);
    two.availableRects[1] = QRect(1920, 30, 1920, 1050);
    struct Case {
        const char* what;
        // A reference to one or two, which outlive the cases array built from them.
        const ScreenAreas& screens;
        QRect window;
        QPoint cursor;
        QRect expected;
    };
    const Case cases[] = {
        {"a window", one, QRect(100, 100, 300, 200), {150, 150}, QRect(100, 100, 300, 200)},
        {"clipped at the origin", one, QRect(-10, -20, 300, 200), {5, 5}, QRect(0, 0, 290, 180)},
        {"the bare desktop", one, QRect(0, 0, 1920, 1080), {5, 5}, QRect(0, 0, 1920, 1040)},
        {"within two pixels of the desktop", one, QRect(-1, -1, 1921, 1079), {5, 5},
         QRect(0, 0, 1920, 1040)},
        {"three pixels short is a window", one, QRect(0, 0, 1917, 1080), {5, 5}, QRect(0, 0, 1917, 1080)},
        {"desktop over the second screen", two, QRect(0, 0, 3840, 1080), {2000, 5},
         QRect(1920, 30, 1920, 1050)},
        {"desktop over the primary screen", two, QRect(0, 0, 3840, 1080), {5, 5},
         QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectedSelection(c.window, c.cursor, c.screens), c.expected);
    }
}

}  // namespace
}  // namespace tavrisk
