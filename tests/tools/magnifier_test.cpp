// The magnifier and the size label drawn for real: what the magnifier shows
// near the middle and near the edges of the picture, and where both go.
#include "tools/OEAmplifier.h"
#include "tools/OERect.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace tavrisk {
namespace {

class MagnifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tools_magnifier_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() { delete application; }
    static inline QApplication* application = nullptr;
};

// Left half pure green, right half pure blue: the zoom shows which half the
// cursor is in.
QPixmap halves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return QPixmap::fromImage(image);
}

TEST_F(MagnifierTest, ZoomsAwayFromTheEdgesAndShowsAnEmptySquareNearThem) {
    QWidget overlay;
    overlay.setFixedSize(800, 600);
    OEAmplifier magnifier(halves(overlay.size()), &overlay);
    const QPoint sample(magnifier.zoomSize().width() / 4, magnifier.zoomSize().height() / 4);
    struct Case {
        const char* what;
        QPoint cursor;
        QPoint position;
        QRgb seen;  // at a quarter of the zoom area, off the crosshair
    };
    const Case cases[] = {
        {"middle of the green half", {200, 300}, {204, 326}, qRgb(0, 255, 0)},
        {"middle of the blue half", {600, 300}, {604, 326}, qRgb(0, 0, 255)},
        {"15 from the left edge", {15, 300}, {19, 326}, qRgba(0, 0, 0, 160)},
        {"11 from the top edge", {200, 11}, {204, 37}, qRgba(0, 0, 0, 160)},
        {"near the bottom-right corner", {790, 590}, {664, 442}, qRgba(0, 0, 0, 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        magnifier.onPostionChange(c.cursor.x(), c.cursor.y());
        EXPECT_EQ(magnifier.pos(), c.position);
        QImage drawn(magnifier.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        magnifier.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(drawn.pixel(sample), c.seen);
    }
}

TEST_F(MagnifierTest, SizeLabelShowsTheSizeAboveTheSelection) {
    QWidget overlay;
    overlay.setFixedSize(800, 600);
    OERect label(&overlay);
    EXPECT_FALSE(label.isVisibleTo(&overlay));
    label.onSizeChange(320, 240);
    EXPECT_EQ(label.text(), "320 x 240");
    label.onPostionChange(100, 200);
    EXPECT_TRUE(label.isVisibleTo(&overlay));
    EXPECT_EQ(label.pos(), QPoint(100, 200 - label.height() - 1));
    label.onPostionChange(-4, 3);  // no room above: inside the selection's top
    EXPECT_EQ(label.pos(), QPoint(0, 3));
}

}  // namespace
}  // namespace tavrisk
