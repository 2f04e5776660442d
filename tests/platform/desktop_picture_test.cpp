// A still picture of a Wayland desktop comes from the portal's screen cast.
// The process joins the test desktop's session before anything reads its
// environment, so it has a main of its own.
#include "TestServices.h"

#include "platform/DesktopPicture.h"
#include "platform/ScreenCast.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace tavrisk::test {
namespace {

WaylandDesktop* desktop = nullptr;

double meanLightness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    return sum / ((image.height() + 3) / 4) / ((image.width() + 3) / 4);
}

TEST(DesktopPicture, WaylandSessionGetsItsPictureFromTheCast) {
    ASSERT_EQ(screenBackend(), ScreenBackend::ScreenCastPortal);
    const QImage whole = grabDesktop(QRect(0, 0, 1280, 720));
    ASSERT_FALSE(whole.isNull()) << "no picture";
    EXPECT_EQ(whole.size(), QSize(1280, 720));
    EXPECT_GT(meanLightness(whole), 20.0) << "a black picture";
    // The moving picture floats in the middle: its colour bars are bright,
    // the desktop's background around it is dark.
    const QImage middle = grabDesktop(QRect(480, 260, 320, 200));
    const QImage corner = grabDesktop(QRect(0, 0, 320, 200));
    ASSERT_FALSE(middle.isNull());
    ASSERT_FALSE(corner.isNull());
    EXPECT_EQ(middle.size(), QSize(320, 200));
    EXPECT_GT(meanLightness(middle), meanLightness(corner) + 40);
}

}  // namespace
}  // namespace tavrisk::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<tavrisk::test::WaylandDesktop> desktop;
    try {
        desktop = std::make_unique<tavrisk::test::WaylandDesktop>(1280, 720);
        desktop->startMovingContent();
    } catch (const std::exception& error) {
        fprintf(stderr, "no Wayland desktop: %s\n", error.what());
        return 1;
    }
    desktop->exportToEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    tavrisk::test::desktop = desktop.get();
    return RUN_ALL_TESTS();
}
