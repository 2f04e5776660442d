// Screenshot names, watermarks and files.
#include "TestServices.h"
#include "tools/ScreenshotFile.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace tavrisk {
namespace {

class ScreenshotFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tools_screenshot_file_test";
        static char* argv[] = {name, nullptr};
        application = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() { delete application; }
    static inline QGuiApplication* application = nullptr;
};

// Every pixel starts white, so `paintedRows` reports only what the code under test draws.
QImage white(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The rows holding anything but white.
std::pair<int, int> paintedRows(const QImage& image) {
    // Both stay -1 when no row holds a non-white pixel, so an untouched image gives {-1, -1}.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0)
                    first = y;
                last = y;
                // One non-white pixel settles the row, so the rest of that row is skipped.
                break;
            }
    return {first, last};
}

TEST_F(ScreenshotFileTest, NameCarriesTheTimeToTheMillisecond) {
    // The 31 ms part must come out as three digits, "031", and the month and day as two digits
    // each.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 31));
    EXPECT_EQ(screenshotFileName("/video/", when), QString::fromUtf8("/video/屏幕截图_2024.03.05_14.07.09.031.png"));
}

TEST_F(ScreenshotFileTest, WatermarkPlacement) {
    const QString dir = test::makeScratchDir("screenshot-watermark");
    // At 300 rows this picture is as tall as the 300-row target, so placing it 100 rows above the
    // bottom would push it past the top.
    QImage tall(40, 300, QImage::Format_RGB32);
    tall.fill(Qt::red);
    tall.save(dir + "/tall.png");
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    small.save(dir + "/small.png");
    // `kind` is passed straight to `paintScreenshotWatermark`: the cases use 1 with text, 2 with a
    // picture path and 0 with neither.
    struct Case {
        const char* what;
        QSize size;
        int kind;
        QString content;
        int firstRow, lastRow;  // -1: nothing painted
    };
    // Worked numbers for the 300-row target: the 20-row picture ends 100 rows above the bottom, at
    // row 199 = 300 - 100 - 1, so it starts at row 180. The tall picture fills rows 0 to 299. In
    // the 60-row target, text 100 rows above the bottom would sit at -40, so nothing shows.
    const Case cases[] = {
        {"text ends on its baseline 100 above the bottom", {400, 300}, 1, "Wm", -2, 200},
        {"text cut off in a low picture", {400, 60}, 1, "Wm", -1, -1},
        {"picture 100 above the bottom", {400, 300}, 2, dir + "/small.png", 180, 199},
        {"too tall a picture starts at the top", {400, 300}, 2, dir + "/tall.png", 0, 299},
        {"a picture that cannot be read", {400, 300}, 2, dir + "/none.png", -1, -1},
        {"no kind", {400, 300}, 0, "Wm", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image = white(c.size.width(), c.size.height());
        paintScreenshotWatermark(image, c.kind, c.content);
        const auto [first, last] = paintedRows(image);
        // Where glyphs land depends on the font, so text is only bounded: it starts below row 150
        // and ends at most one row past the baseline row.
        if (c.firstRow == -2) {  // text: some rows above the baseline, none below it
            EXPECT_GT(first, 150);
            EXPECT_LE(last, c.lastRow + 1);
        } else {
            EXPECT_EQ(first, c.firstRow);
            EXPECT_EQ(last, c.lastRow);
        }
    }
}

TEST_F(ScreenshotFileTest, SaveMakesANewFileAndNeverReplacesOne) {
    const QString dir = test::makeScratchDir("screenshot-save");
    const QString path = dir + "/shot.png";
    QImage image = white(30, 20);
    // One off-white pixel makes the comparison after loading catch any change of content.
    image.setPixel(3, 4, qRgb(1, 2, 3));
    ASSERT_TRUE(saveScreenshot(image, path));
    // The loaded PNG is converted back to RGB32 so it is compared with the original in the same
    // format.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), image);
    EXPECT_FALSE(saveScreenshot(white(5, 5), path));  // the first stays
    EXPECT_EQ(QImage(path).size(), QSize(30, 20));
    // The link points at a file that does not exist, so a save that followed it would create that
    // file.
    ASSERT_TRUE(QFile::link(dir + "/elsewhere.png", dir + "/link.png"));
    EXPECT_FALSE(saveScreenshot(image, dir + "/link.png"));
    EXPECT_FALSE(QFile::exists(dir + "/elsewhere.png"));
    // A missing parent folder makes the save fail rather than be created.
    EXPECT_FALSE(saveScreenshot(image, dir + "/missing/shot.png"));
}

TEST_F(ScreenshotFileTest, ShotsOfTheSameMillisecondTakeTheNextFreeNames) {
    const QString dir = test::makeScratchDir("screenshot-same-ms") + "/";
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 31));
    // With the same time for every shot, the names become the stem, then stem_1, then stem_2.
    const QString stem = dir + QString::fromUtf8("屏幕截图_2024.03.05_14.07.09.031");
    for (int n = 0; n < 3; ++n) {
        QImage image = white(10, 10);
        image.setPixel(0, 0, qRgb(n, 0, 0));  // each shot its own picture
        QString saved;
        ASSERT_EQ(saveNewScreenshot(image, dir, when, &saved), 0);
        EXPECT_EQ(saved, n == 0 ? stem + ".png" : stem + "_" + QString::number(n) + ".png");
        EXPECT_EQ(QImage(saved).pixel(0, 0), qRgb(n, 0, 0)) << "an earlier shot was overwritten";
    }
    // After all three saves, the first name still holds the n = 0 picture.
    EXPECT_EQ(QImage(stem + ".png").pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(ScreenshotFileTest, SaveAsReplacesOnlyWhenConfirmedAndNeverWritesThroughALink) {
    const QString dir = test::makeScratchDir("screenshot-save-as");
    QImage image = white(30, 20);
    image.setPixel(3, 4, qRgb(1, 2, 3));
    const QString taken = dir + "/taken.png";
    ASSERT_TRUE(saveScreenshot(white(5, 5), taken));
    // `saveScreenshotAs` returns an errno value: 0 on success, and EEXIST when the name is taken
    // and replacing was not confirmed.
    EXPECT_EQ(saveScreenshotAs(image, taken, false), EEXIST) << "replaced without confirmation";
    EXPECT_EQ(QImage(taken).size(), QSize(5, 5));
    ASSERT_EQ(saveScreenshotAs(image, taken, true), 0);
    EXPECT_EQ(QImage(taken).convertToFormat(QImage::Format_RGB32), image);
    // Hidden entries are listed too, so any leftover helper file beside the target would fail this
    // check.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.png"}) << "a part was left";

    // A link at the name: the link is replaced by the file; what it pointed at stays.
    const QString elsewhere = dir + "/elsewhere.png";
    ASSERT_TRUE(saveScreenshot(white(7, 7), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dir + "/link.png"));
    ASSERT_EQ(saveScreenshotAs(image, dir + "/link.png", true), 0);
    EXPECT_FALSE(QFileInfo(dir + "/link.png").isSymLink());
    EXPECT_EQ(QImage(dir + "/link.png").size(), QSize(30, 20));
    EXPECT_EQ(QImage(elsewhere).size(), QSize(7, 7)) << "written through the link";

    // A folder at the name is no file to replace.
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.png"));
    // Even with confirmation, a directory at the name gives a nonzero result and stays a
    // directory.
    EXPECT_NE(saveScreenshotAs(image, dir + "/folder.png", true), 0);
    EXPECT_TRUE(QFileInfo(dir + "/folder.png").isDir());
}

TEST_F(ScreenshotFileTest, ReadOnlyFolderRefusesEverySaveAndKeepsTheOldFile) {
    const QString dir = test::makeScratchDir("screenshot-read-only");
    const QString taken = dir + "/taken.png";
    ASSERT_TRUE(saveScreenshot(white(5, 5), taken));
    // Read and execute without write: entries can be listed and opened, but none can be created.
    ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(dir + "/probe");
    // If a file can still be created, the user bypasses permissions, so write access is restored
    // and the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user writes into a read-only folder anyway (root)";
    }
    QString saved;
    // A new name, a confirmed replace and an unconfirmed new name all report EACCES.
    EXPECT_EQ(saveNewScreenshot(white(9, 9), dir + "/", QDateTime::currentDateTime(), &saved), EACCES);
    EXPECT_EQ(saveScreenshotAs(white(9, 9), taken, true), EACCES);
    EXPECT_EQ(saveScreenshotAs(white(9, 9), dir + "/new.png", false), EACCES);
    EXPECT_EQ(QImage(taken).size(), QSize(5, 5));
    // Write permission is restored so the scratch folder can be changed again afterwards.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace tavrisk
