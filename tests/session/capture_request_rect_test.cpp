// The rectangle each way of starting a recording captures, and the watermark
// descriptions for plain inputs.
#include "session/CaptureRequest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace tavrisk {
namespace {

QRect corners(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Two 1920x1080 screens side by side, or a 1920x1080 primary and a smaller
// second screen; the primary's available area depends on the task bar.
ScreenTable twoScreens(const QRect& primaryAvailable, int taskbarEdge, bool sameSize) {
    ScreenTable t;
    t.screenCount = 2;
    t.desktopWidth = sameSize ? 3840 : 3200;
    t.desktopHeight = 1080;
    t.primaryRect = corners(0, 0, 1919, 1079);
    t.primaryAvailableRect = primaryAvailable;
    const QRect second = sameSize ? corners(1920, 0, 3839, 1079) : corners(1920, 0, 3199, 719);
    t.screenRects = {{0, t.primaryRect}, {1, second}};
    t.availableRects = {{0, primaryAvailable}, {1, second}};
    t.taskbarEdge = taskbarEdge;
    t.sameSizeScreens = sameSize;
    return t;
}

TEST(CaptureRequestRect, OneScreenWithOrWithoutTheTaskBar) {
    const ScreenTable t = twoScreens(corners(0, 0, 1919, 1039), kTaskbarBottom, true);
    EXPECT_EQ(recordScreenRect(t, 0, true), corners(0, 0, 1919, 1079));
    EXPECT_EQ(recordScreenRect(t, 0, false), corners(0, 0, 1919, 1039));
    EXPECT_EQ(recordScreenRect(t, 1, false), corners(1920, 0, 3839, 1079));
    for (int outside : {2, 7, -1})
        EXPECT_FALSE(recordScreenRect(t, outside, true).has_value()) << outside;
}

TEST(CaptureRequestRect, AllScreens) {
    struct Case {
        const char* layout;
        QRect primaryAvailable;
        int edge;
        bool sameSize;
        bool showTask;
        QRect expected;
    };
    const Case cases[] = {
        {"task bar recorded", corners(0, 40, 1919, 1079), kTaskbarTop, true, true,
         corners(0, 0, 3839, 1079)},
        {"top task bar, 40 px", corners(0, 40, 1919, 1079), kTaskbarTop, true, false,
         corners(0, 40, 3839, 1079)},
        {"top task bar, screens differ", corners(0, 40, 1919, 1079), kTaskbarTop, false, false,
         corners(0, 40, 3199, 1079)},
        {"bottom task bar, same sizes", corners(0, 0, 1919, 1039), kTaskbarBottom, true, false,
         corners(0, 0, 3839, 1039)},
        {"bottom task bar, sizes differ", corners(0, 0, 1919, 1039), kTaskbarBottom, false, false,
         corners(0, 0, 3199, 1079)},
        {"left task bar", corners(60, 0, 1919, 1079), kTaskbarLeft, true, false,
         corners(0, 0, 3839, 1079)},
        {"right task bar", corners(0, 0, 1859, 1079), kTaskbarRight, true, false,
         corners(0, 0, 3839, 1079)},
    };
    for (const Case& c : cases) {
        const ScreenTable t = twoScreens(c.primaryAvailable, c.edge, c.sameSize);
        EXPECT_EQ(recordAllScreensRect(t, c.showTask), c.expected) << c.layout;
    }
}

TEST(CaptureRequestRect, RegionLosesTwoPixelsOnEachSide) {
    const QRect captured = recordRegionRect(corners(100, 100, 499, 399));
    EXPECT_EQ(captured, corners(102, 102, 497, 397));
    EXPECT_EQ(captured.size(), QSize(396, 296));
}

TEST(CaptureRequestWatermark, PlainInputsGiveTheDocumentedDescriptions) {
    const QRect screen = corners(0, 0, 1919, 1079);
    EXPECT_EQ(textWatermarkFilter("ABC", screen),
              "drawtext=fontfile=msyh.ttc:fontcolor=#999999@0.9:fontsize=28:text='ABC':x=100:y=980");
    EXPECT_EQ(pictureWatermarkFilter("C:/logo.png", 200, screen),
              "movie='C\\:/logo.png'[logo];[in][logo]overlay=1660:60");
}

TEST(CaptureRequestWatermark, PositionsFollowTheCaptureRectangle) {
    struct Case {
        QRect rect;
        int pictureWidth;
        QString textPosition;
        QString overlayPosition;
    };
    const Case cases[] = {
        {corners(102, 102, 497, 397), 100, ":x=202:y=298", "overlay=338:162"},
        // Wider than the frame minus 60 px: the picture starts at the left edge.
        {corners(102, 102, 497, 397), 337, ":x=202:y=298", "overlay=102:162"},
        {corners(1920, 0, 3839, 1079), 0, ":x=2020:y=980", "overlay=3780:60"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(textWatermarkFilter("T", c.rect).endsWith(c.textPosition)) << c.textPosition.toStdString();
        EXPECT_TRUE(pictureWatermarkFilter("p.png", c.pictureWidth, c.rect).endsWith(c.overlayPosition))
            << c.overlayPosition.toStdString();
    }
}

TEST(CaptureRequestWatermark, PictureWidthIsReadFromTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath("logo.png");
    QImage picture(173, 41, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    EXPECT_EQ(pictureWidth(png), 173);
    EXPECT_EQ(pictureWidth(broken.fileName()), 0);
    EXPECT_EQ(pictureWidth(dir.filePath("missing.png")), 0);
}

TEST(CaptureRequestWatermark, TypeChoosesTheFilter) {
    const QRect screen = corners(0, 0, 1919, 1079);
    EXPECT_EQ(watermarkFilter(kTextWatermark, "ABC", "C:/logo.png", screen), textWatermarkFilter("ABC", screen));
    EXPECT_EQ(watermarkFilter(kPictureWatermark, "ABC", "C:/logo.png", screen),
              pictureWatermarkFilter("C:/logo.png", 0, screen));
    for (int type : {int(kNoWatermark), 3, -1})
        EXPECT_TRUE(watermarkFilter(type, "ABC", "C:/logo.png", screen).isEmpty()) << type;
}

}  // namespace
}  // namespace tavrisk
