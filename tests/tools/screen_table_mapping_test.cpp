// Between the toolkit's logical coordinates and device pixels: screens keep
// their device top-left and scale what lies inside them.
#include "tools/ScreenTableMapping.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

TEST(ScreenTableMapping, RectanglesRoundTripThroughTheScreenThatHoldsThem) {
    // Two monitors, 1280x1024 left of a 1920x1080 primary, scaled by 2 as
    // the toolkit lists them.
    const DesktopMapping scaled({{QRect(0, 0, 640, 512), 2.0}, {QRect(1280, 0, 960, 540), 2.0}});
    struct Case {
        const char* what;
        QRect device;
        QRect logical;
    };
    const Case cases[] = {
        {"left monitor", QRect(0, 0, 1280, 1024), QRect(0, 0, 640, 512)},
        {"primary monitor", QRect(1280, 0, 1920, 1080), QRect(1280, 0, 960, 540)},
        {"inside the primary", QRect(1580, 200, 400, 300), QRect(1430, 100, 200, 150)},
        {"odd corners widen to whole logical pixels", QRect(1581, 201, 399, 299), QRect(1430, 100, 200, 150)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaled.toLogical(c.device), c.logical) << c.what;
        EXPECT_EQ(scaled.toDevice(c.logical.topLeft()), c.logical.topLeft() + (c.logical.topLeft() -
                  (c.logical.x() >= 1280 ? QPoint(1280, 0) : QPoint(0, 0)))) << c.what;
    }
    EXPECT_EQ(scaled.toLogical(QPoint(3199, 1079)), QPoint(2239, 539));
}

TEST(ScreenTableMapping, ScreenTheToolkitDoesNotKnowMapsThroughThePrimary) {
    // Only the left monitor is listed; the primary right of it maps as a
    // window placed there is mapped: through the listed screen.
    const DesktopMapping mapping({{QRect(0, 0, 640, 512), 2.0}, {QRect(640, 0, 960, 540), 2.0, QPoint(0, 0)}});
    EXPECT_EQ(mapping.screens()[1].device(), QRect(1280, 0, 1920, 1080));
    EXPECT_EQ(mapping.toLogical(QRect(1280, 0, 1920, 1080)), QRect(640, 0, 960, 540));
    EXPECT_EQ(mapping.toDevice(QPoint(700, 10)), QPoint(1400, 20));
}

TEST(ScreenTableMapping, WindowCoveringTheDesktopIsMappedThroughTheScreenItLandsOn) {
    struct Case {
        const char* layout;
        std::vector<ScaledScreen> screens;
        QRect desktop;
        int screen;
        QRect logical;
    };
    const Case cases[] = {
        {"unscaled", {{QRect(0, 0, 1920, 1080), 1.0}, {QRect(1920, 0, 1280, 1024), 1.0}}, QRect(0, 0, 3200, 1080),
         0, QRect(0, 0, 3200, 1080)},
        {"scaled, primary left", {{QRect(0, 0, 960, 540), 2.0}, {QRect(1920, 0, 640, 512), 2.0}},
         QRect(0, 0, 3200, 1080), 0, QRect(0, 0, 1600, 540)},
        {"scaled, primary right", {{QRect(1280, 0, 960, 540), 2.0}, {QRect(0, 0, 640, 512), 2.0}},
         QRect(0, 0, 3200, 1080), 1, QRect(0, 0, 1600, 540)},
        // The centre of a window placed through the small left monitor
        // would fall on the wide one, which would then map it.
        {"scaled, narrow left monitor", {{QRect(0, 0, 500, 540), 2.0}, {QRect(1000, 0, 2000, 1080), 2.0}},
         QRect(0, 0, 5000, 2160), 1, QRect(500, 0, 2500, 1080)},
    };
    for (const Case& c : cases) {
        const std::optional<WindowCover> cover = coverWindow(DesktopMapping(c.screens), c.desktop);
        ASSERT_TRUE(cover) << c.layout;
        EXPECT_EQ(cover->screen, c.screen) << c.layout;
        EXPECT_EQ(cover->logical, c.logical) << c.layout;
        const ScaledScreen& s = c.screens[size_t(cover->screen)];
        const QPoint nativeTopLeft = s.logical.topLeft() + (cover->logical.topLeft() - s.logical.topLeft()) * s.ratio;
        EXPECT_EQ(nativeTopLeft, c.desktop.topLeft()) << c.layout;
    }
}

TEST(ScreenTableMapping, WindowPixelsCoverWholeDevicePixels) {
    const WindowPixels doubled{QPoint(0, 0), 2.0};
    EXPECT_EQ(doubled.toDevice(QRect(790, 100, 200, 150)), QRect(1580, 200, 400, 300));
    EXPECT_EQ(doubled.toLocal(QRect(1580, 200, 400, 300)), QRect(790, 100, 200, 150));
    EXPECT_EQ(doubled.toLocal(QRect(1581, 201, 398, 298)), QRect(790, 100, 200, 150));
    EXPECT_EQ(doubled.toDevice(QRect()), QRect());
    const WindowPixels plain{QPoint(0, 0), 1.0};
    EXPECT_EQ(plain.toDevice(QRect(7, 9, 33, 21)), QRect(7, 9, 33, 21));
    EXPECT_EQ(plain.toLocal(QPoint(7, 9)), QPoint(7, 9));
}

}  // namespace
}  // namespace tavrisk
