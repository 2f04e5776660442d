// The rectangle each way of starting a recording captures, and what a
// watermark is made from: the picture's size, the bounds on picture and text.
// Where the marks land is checked on pictures (the filter graph and
// placement tests).
#include "session/CaptureRequest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {
namespace {

// Builds a QRect from two inclusive corner points, so the width is x2 - x1 + 1: corners(0, 0,
// 1919, 1079) is 1920x1080.
QRect corners(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Two 1920x1080 screens side by side, or a 1920x1080 primary and a smaller
// second screen; the primary's available area depends on the task bar.
ScreenTable twoScreens(const QRect& primaryAvailable, int taskbarEdge, bool sameSize) {
    // Only the primary's available area can differ from its full rectangle; the second screen's
    // available area is always its whole rectangle. With sameSize false the second screen is
    // 1280x720 at x 1920, so the desktop is 3200 wide.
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

// The primary here has a 40 px bottom task bar. With the flag true, screen 0 gives its full
// rectangle. With it false, screen 0 gives its available area, 1080 rows cut to 1040, while screen
// 1, which has no task bar, stays whole.
TEST(CaptureRequestRect, OneScreenWithOrWithoutTheTaskBar) {
    const ScreenTable t = twoScreens(corners(0, 0, 1919, 1039), kTaskbarBottom, true);
    EXPECT_EQ(recordScreenRect(t, 0, true), corners(0, 0, 1919, 1079));
    EXPECT_EQ(recordScreenRect(t, 0, false), corners(0, 0, 1919, 1039));
    EXPECT_EQ(recordScreenRect(t, 1, false), corners(1920, 0, 3839, 1079));
    // Indices past the table's two screens, and negative ones, give no rectangle at all rather
    // than some default screen.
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
    // Across both screens, a top bar cuts the top 40 rows whatever the sizes. A bottom bar cuts
    // the bottom only when the sizes match; when they differ the full height is kept. Left and
    // right bars never narrow the desktop.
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

// A 400x300 selection from (100, 100) to (499, 399) shrinks by 2 px on every side: (102, 102) to
// (497, 397), 396x296.
TEST(CaptureRequestRect, RegionLosesTwoPixelsOnEachSide) {
    const QRect captured = recordRegionRect(corners(100, 100, 499, 399));
    EXPECT_EQ(captured, corners(102, 102, 497, 397));
    EXPECT_EQ(captured.size(), QSize(396, 296));
}

// The size comes from decoding the saved file. A file whose bytes are no picture, or no file at
// all, gives an empty size rather than an error.
TEST(CaptureRequestWatermark, PictureSizeIsReadFromTheFile) {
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

    EXPECT_EQ(checkPicture(png).size, QSize(173, 41));
    EXPECT_TRUE(checkPicture(broken.fileName()).size.isEmpty());
    EXPECT_TRUE(checkPicture(dir.filePath("missing.png")).size.isEmpty());
}

// What the text and picture types draw is checked on pictures (the filter
// graph test); the other types give nothing to draw.
TEST(CaptureRequestWatermark, OnlyTextAndPictureTypesGiveAFilter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath("logo.png");
    QImage picture(200, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    const QRect screen = corners(0, 0, 1919, 1079);
    // Each of these type numbers gives an empty description, even with text and a valid picture at
    // hand.
    for (int type : {0, 3, -1})
        EXPECT_TRUE(watermarkFilter(waterMarkTypeOf(type), "ABC", png, screen).isEmpty()) << type;
}

// What may stand under a picture's name besides a picture of sane size.  Each
// is refused before FFmpeg or the image reader touches it, so none can hold
// the recording's start.
TEST(CaptureRequestWatermark, PictureMustBeABoundedRegularFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
    };
    const auto image = [](int w, int h) {
        return [w, h](const QString& path) {
            QImage picture(w, h, QImage::Format_Mono);
            picture.fill(0);
            return picture.save(path, "PNG");
        };
    };
    const Case cases[] = {
        {"fifo without a writer", [](const QString& path) { return mkfifo(QFile::encodeName(path), 0600) == 0; }},
        {"link to an endless device", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"directory", [](const QString& path) { return QDir().mkpath(path); }},
        {"missing", [](const QString&) { return true; }},
        {"not a picture", [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0;
         }},
        {"file past the size bound", [](const QString& path) {
             QImage picture(8, 8, QImage::Format_ARGB32);
             // Grows a valid PNG to one byte past kMaxPictureBytes, so only the byte bound can
             // refuse it.
             return picture.save(path, "PNG") && QFile::resize(path, kMaxPictureBytes + 1);
         }},
        {"too wide", image(kMaxPictureSide + 1, 1)},
        {"too tall", image(1, kMaxPictureSide + 1)},
    };
    // A new file name for each case keeps the fifo, link and directory of earlier cases from
    // standing under a later case's path.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("case%1.png").arg(++serial));
        ASSERT_TRUE(c.make(path));
        // Running the check on its own thread turns a check that blocks, such as opening a fifo
        // for reading, into a reported failure after 10 s rather than a hung test.
        auto checking = std::async(std::launch::async, [path] { return checkPicture(path); });
        if (checking.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the check blocked";
            // A non-blocking open for writing succeeds on a fifo only while a reader waits on it,
            // so this releases a check stuck in open and lets get() below return.
            const int writer = ::open(QFile::encodeName(path), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        const PictureCheck check = checking.get();
        EXPECT_FALSE(check.refusal.isEmpty());
        EXPECT_TRUE(check.size.isEmpty());
        // A refused picture must also yield no watermark description.
        EXPECT_TRUE(watermarkFilter(WaterMarkType::Picture, "", path, corners(0, 0, 1919, 1079)).isEmpty());
    }
    const QString largest = dir.filePath("largest.png");
    // A picture of exactly kMaxPictureSide on each side is accepted, so both side bounds are
    // inclusive.
    ASSERT_TRUE(image(kMaxPictureSide, kMaxPictureSide)(largest));
    EXPECT_EQ(checkPicture(largest).refusal, QString());
    EXPECT_EQ(checkPicture(largest).size, QSize(kMaxPictureSide, kMaxPictureSide));
}

TEST(CaptureRequestWatermark, TextIsCutToItsBoundNeverInsideACharacter) {
    const QString face = QString::fromUtf8("😀");  // two UTF-16 units
    struct Case {
        QString text;
        int keptLength;
    };
    // The face takes two UTF-16 units. With kMaxWatermarkText - 1 'a' before it, the text is one
    // unit too long and the cut would split the pair, so only the 'a's are kept. With
    // kMaxWatermarkText - 2 'a' before it, the face ends exactly at the bound and is kept whole,
    // and only "b" is lost.
    const Case cases[] = {
        {"ABC", 3},
        {QString(kMaxWatermarkText, 'a'), kMaxWatermarkText},
        {QString(kMaxWatermarkText + 1, 'a'), kMaxWatermarkText},
        {QString(50 * 1024 * 1024, 'a'), kMaxWatermarkText},
        {QString(kMaxWatermarkText - 1, 'a') + face, kMaxWatermarkText - 1},
        {QString(kMaxWatermarkText - 2, 'a') + face + "b", kMaxWatermarkText},
    };
    for (const Case& c : cases) {
        const QString kept = boundedWatermarkText(c.text);
        EXPECT_EQ(kept.size(), c.keptLength);
        // Whatever the length kept, it is always a prefix of the original text.
        EXPECT_EQ(kept, c.text.left(c.keptLength));
    }
}

}  // namespace
}  // namespace tavrisk
