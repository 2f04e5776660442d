#include "recording/OutputFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
const QString kStamp = QStringLiteral("2024.03.05_14.07.09.123");

TEST(SessionFileName, DefaultNameCarriesTheTimestampAndExtension) {
    EXPECT_EQ(defaultFileName("/v/", FileType::Mp4, kNow),
              QString::fromUtf8("/v/屏幕录像_2024.03.05_14.07.09.123.mp4"));
    EXPECT_EQ(defaultFileName("/v/", fileTypeOf(7), kNow).right(4), QStringLiteral(".mkv"));
}

struct RefreshCase {
    const char* name;    // relative to a scratch directory (UTF-8)
    int fileType;
    const char* expected;  // %1 stands for the new time stamp
};

TEST(SessionFileName, RefreshRenewsTimestampAndExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RefreshCase cases[] = {
        // An older time stamp is renewed, a split suffix after it goes.
        {"屏幕录像_2023.01.02_03.04.05.678.mkv", 0, "屏幕录像_%1.mkv"},
        {"屏幕录像_2023.01.02_03.04.05.678_3.mp4", 1, "屏幕录像_%1.mp4"},
        {"屏幕录像_2023.01.02_03.04.05.678_12.mkv", 2, "屏幕录像_%1.flv"},
        // The dots of the pattern match any character.
        {"x_2023-01-02_03-04-05-678.mkv", 0, "x_%1.mkv"},
        // Without a time stamp the name stays; only the extension is fixed.
        {"rec.mkv", 0, "rec.mkv"},
        {"rec.mkv", 1, "rec.mp4"},
        {"rec.FLV", 2, "rec.flv"},
        {"rec", 1, "rec.mp4"},
        {"my.videos/rec", 0, "my.videos/rec.mkv"},
        {"a 'b' \"c\" 录像.mkv", 0, "a 'b' \"c\" 录像.mkv"},
        // A folder that looks like a time stamp is where the file goes, not its name.
        {"2024-01-01_12-00-00-000/rec.mkv", 0, "2024-01-01_12-00-00-000/rec.mkv"},
        {"2024-01-01_12-00-00-000/x_2023.01.02_03.04.05.678_2.mkv", 0, "2024-01-01_12-00-00-000/x_%1.mkv"},
        // A folder, with its "/" or existing, gets the default name inside:
        // neither "my.mkv" beside it nor a hidden ".mkv" in it.
        {"new/", 1, "new/屏幕录像_%1.mp4"},
        {"my.videos", 0, "my.videos/屏幕录像_%1.mkv"},
        {"my.videos/", 2, "my.videos/屏幕录像_%1.flv"},
    };
    QDir(dir.path()).mkpath("my.videos");
    QDir(dir.path()).mkpath("2024-01-01_12-00-00-000");
    for (const RefreshCase& c : cases) {
        const QString base = dir.path() + "/";
        const QString got = refreshedFileName(base + QString::fromUtf8(c.name), fileTypeOf(c.fileType), kNow);
        EXPECT_EQ(got, base + QString::fromUtf8(c.expected).replace("%1", kStamp)) << c.name;
    }
}

TEST(SessionFileName, ExistingFileIsNeverOverwritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString taken = dir.path() + "/rec.mp4";
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(refreshedFileName(taken, FileType::Mp4, kNow), dir.path() + "/rec_" + kStamp + ".mp4");
    // The extension is fixed first, so only a file of the final name counts.
    EXPECT_EQ(refreshedFileName(dir.path() + "/rec.mkv", FileType::Mp4, kNow), taken.left(taken.size() - 4) +
                                                                       "_" + kStamp + ".mp4");
    EXPECT_EQ(refreshedFileName(dir.path() + "/rec.mkv", FileType::Mkv, kNow), dir.path() + "/rec.mkv");
}

// Whatever has the name is taken: a file, a folder, a link, even one whose
// target does not exist (writing there would create a file elsewhere).
TEST(SessionFileName, FreeNameStepsPastEverythingThatHasTheName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + "/rec";
    const QString stamped = base + "_" + kStamp;
    QFile(base + "_a.mkv").open(QIODevice::WriteOnly);
    QDir(dir.path()).mkpath("rec_b.mkv");
    QFile::link(dir.path() + "/nowhere", base + "_c.mkv");
    QFile::link(dir.path() + "/nowhere", stamped + "_1.mkv");
    QFile::link(dir.path() + "/nowhere", base + "_d.mkv");
    QFile(base + "_d_" + kStamp + ".mkv").open(QIODevice::WriteOnly);
    struct Case { QString wanted; QString expected; } const cases[] = {
        {base + ".mkv", base + ".mkv"},
        {base + "_a.mkv", base + "_a_" + kStamp + ".mkv"},
        {base + "_b.mkv", base + "_b_" + kStamp + ".mkv"},
        {base + "_c.mkv", base + "_c_" + kStamp + ".mkv"},
        {base + "_d.mkv", base + "_d_" + kStamp + "_1.mkv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeFileName(c.wanted, kNow), c.expected) << c.wanted.toStdString();
    EXPECT_EQ(refreshedFileName(base + "_c.mkv", FileType::Mkv, kNow), base + "_c_" + kStamp + ".mkv");
}

TEST(SessionFileName, FileTypeAndExtensionOfAUserPath) {
    struct Case {
        const char* path;
        std::optional<FileType> type;
        const char* extension;
        const char* stem;
    } const cases[] = {
        {"/v/a.mp4", FileType::Mp4, ".mp4", "/v/a"},
        {"/v/a.flv", FileType::Flv, ".flv", "/v/a"},
        {"/v/a.mkv", FileType::Mkv, ".mkv", "/v/a"},
        {"/v/a.avi", FileType::Mkv, ".avi", "/v/a"},
        {"/v/a.MP4", FileType::Mkv, ".MP4", "/v/a"},
        {"/v/a.b.FLV", FileType::Mkv, ".FLV", "/v/a.b"},
        {"/v/rec", std::nullopt, "", "/v/rec"},
        {"/v.d/rec", std::nullopt, "", "/v.d/rec"},
        {"c:\\v.d\\rec", std::nullopt, "", "c:\\v.d\\rec"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(fileTypeOfPath(path), c.type) << c.path;
        EXPECT_EQ(fileNameExtension(path), QString::fromLatin1(c.extension)) << c.path;
        EXPECT_EQ(pathWithoutExtension(path), QString::fromLatin1(c.stem)) << c.path;
    }
}

TEST(SessionFileName, StoredFileTypeNumbers) {
    EXPECT_EQ(extensionForFileType(fileTypeOf(0)), ".mkv");
    EXPECT_EQ(extensionForFileType(fileTypeOf(1)), ".mp4");
    EXPECT_EQ(extensionForFileType(fileTypeOf(2)), ".flv");
    for (int other : {-1, 3, 7})
        EXPECT_EQ(fileTypeOf(other), FileType::Mkv) << other;
}

}  // namespace
}  // namespace tavrisk
