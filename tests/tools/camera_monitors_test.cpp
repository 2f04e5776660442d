// The camera window on two monitors whose primary one is on the right (Xorg
// with the dummy driver), with the toolkit at the scale TAVRISK_TEST_SCALE
// names (ctest runs 1 and 2): the picture opens at the top right of the
// primary monitor, not at the primary's width counted from the desktop's
// left edge, which lies on the other monitor.
#include "PaintedWindows.h"
#include "TestServices.h"
#include "ShiftedClock.h"
#include "XInput.h"
#include "tools/ShowCamera.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>

#include <cstdlib>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QRect kLeftMonitor(0, 0, 1280, 1024);
const QRect kPrimaryMonitor(1280, 0, 1920, 1080);
constexpr unsigned kLeftColour = 0x2050d0;
constexpr unsigned kPrimaryColour = 0xd04020;

// The server's own picture of a desktop rectangle, as 24-bit RGB.
QImage grabDesktop(const QString& display, const QRect& area) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "x11grab", "-video_size",
                            QString("%1x%2").arg(area.width()).arg(area.height()), "-i",
                            QString("%1+%2,%3").arg(display).arg(area.x()).arg(area.y()), "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(20000))
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() != area.width() * area.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), area.width(), area.height(), area.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

// The share of the picture that is the plain colour 0xRRGGBB.
double shareOf(const QImage& picture, unsigned rgb) {
    int same = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            same += std::abs(qRed(p) - int(rgb >> 16 & 0xff)) <= 12 && std::abs(qGreen(p) - int(rgb >> 8 & 0xff)) <= 12 &&
                    std::abs(qBlue(p) - int(rgb & 0xff)) <= 12;
        }
    return picture.isNull() ? 1.0 : double(same) / double(picture.width() * picture.height());
}

TEST(CameraOnTwoMonitors, OpensAtTheTopRightOfThePrimaryMonitor) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"--primary=1", "1280x1024", "1920x1080"}).at("DISPLAY");
    test::PaintedWindows painted(display);
    painted.show(0, kLeftColour, kLeftMonitor);
    painted.show(1, kPrimaryColour, kPrimaryMonitor);

    const QByteArray scaleText = qgetenv("TAVRISK_TEST_SCALE").isEmpty() ? "1" : qgetenv("TAVRISK_TEST_SCALE");
    const int s = scaleText.toInt();
    qputenv("QT_SCALE_FACTOR", scaleText);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("TAVRISK_STANDIN_CAMERAS", "Test Camera=lavfi:testsrc=size=640x480:rate=15,realtime");
    int argc = 1;
    char name[] = "tools_camera_monitors_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    ShowCamera window;
    window.openCamera("Test Camera");
    ASSERT_TRUE(test::spinUntil([&] { return window.lastFrame().width() == 640; }, 15000));
    const QRect expected(kPrimaryMonitor.right() + 1 - (320 + 10) * s, kPrimaryMonitor.top(), 320 * s, 240 * s);
    ASSERT_TRUE(test::spinUntil([&] { return test::windowGeometry(display, window.winId()) == expected; }, 5000))
        << "camera window at " << test::windowGeometry(display, window.winId()).x() << ","
        << test::windowGeometry(display, window.winId()).y();

    // On the screen the corner shows the camera's picture, neither monitor's own colour.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const QImage corner = grabDesktop(display, expected);
            return shareOf(corner, kPrimaryColour) < 0.05 && shareOf(corner, kLeftColour) < 0.05;
        },
        10000));
    EXPECT_GT(shareOf(grabDesktop(display, kLeftMonitor), kLeftColour), 0.99);
}

}  // namespace
}  // namespace tavrisk
