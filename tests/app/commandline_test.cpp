#include "app/CommandLine.h"
#include "TestServices.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

struct OptionCase {
    const char* name;
    QStringList arguments;  // without the program
    std::function<void(RecordConfig&)> stored;     // applied to the defaults first
    std::function<void(RecordConfig&)> expected;   // applied to the stored record
};

bool operator==(const RecordConfig& a, const RecordConfig& b) {
    return configToJson(a) == configToJson(b) && a.filePath == b.filePath && a.screenIndex == b.screenIndex &&
           a.instanceId == b.instanceId && a.allScreen == b.allScreen && a.stop == b.stop;
}

const auto nothing = [](RecordConfig&) {};

TEST(ParseCommandLine, OptionsOverlayTheStoredSettings) {
    const OptionCase cases[] = {
        {"cmdMode alone changes nothing", {"-cmdMode"}, nothing, nothing},
        {"allScreen 1 is false", {"-allScreen", "1"}, nothing, nothing},
        {"allScreen True is false", {"-allScreen", "True"}, nothing, nothing},
        {"allScreen true", {"-allScreen", "true"}, nothing, [](RecordConfig& c) { c.allScreen = true; }},
        {"showTask false", {"--showTask", "false"}, nothing, [](RecordConfig& c) { c.showTask = false; }},
        {"showTask true over stored false", {"-showTask", "true"}, [](RecordConfig& c) { c.showTask = false; },
         [](RecordConfig& c) { c.showTask = true; }},
        {"watermark without a type", {"-watermark", "abc"}, nothing, nothing},
        {"watermark after its type", {"-watermarkType", "1", "-watermark", "abc"}, nothing,
         [](RecordConfig& c) { c.waterMarkType = 1; c.textWaterMark = "abc"; }},
        {"watermark before its type", {"-watermark", "abc", "-watermarkType", "1"}, nothing,
         [](RecordConfig& c) { c.waterMarkType = 1; c.textWaterMark = "abc"; }},
        {"picture watermark", {"-watermarkType", "2", "-watermark", "/p/m.png"}, nothing,
         [](RecordConfig& c) { c.waterMarkType = 2; c.picWaterMark = "/p/m.png"; }},
        {"stored type decides", {"-watermark", "/p/m.png"}, [](RecordConfig& c) { c.waterMarkType = 2; },
         [](RecordConfig& c) { c.picWaterMark = "/p/m.png"; }},
        {"watermark type none", {"-watermarkType", "0", "-watermark", "abc"},
         [](RecordConfig& c) { c.waterMarkType = 1; }, [](RecordConfig& c) { c.waterMarkType = 0; }},
        {"split time turns splitting on", {"-maxSingleFileTime", "2"},
         [](RecordConfig& c) { c.splitByTime = false; },
         [](RecordConfig& c) { c.splitByTime = true; c.maxSingleFileTime = 2; }},
        {"split size at the ends of its range", {"-maxSingleFileSize", "1"}, nothing,
         [](RecordConfig& c) { c.splitBySize = true; c.maxSingleFileSize = 1; }},
        {"split size at the ends of its range", {"-maxSingleFileSize", "102400"}, nothing,
         [](RecordConfig& c) { c.splitBySize = true; c.maxSingleFileSize = 102400; }},
        {"split time at the end of its range", {"-maxSingleFileTime", "720"}, nothing,
         [](RecordConfig& c) { c.splitByTime = true; c.maxSingleFileTime = 720; }},
        {"numbers in base 10", {"-videoFrameRate", "010", "-screenIndex", "01", "-videoQuality", "100"}, nothing,
         [](RecordConfig& c) { c.videoFrameRate = 10; c.screenIndex = 1; c.videoQuality = 100; }},
        {"stop single dash", {"-stop", "-instanceId", "job7"}, nothing,
         [](RecordConfig& c) { c.stop = true; c.instanceId = "job7"; }},
        {"stop double dash", {"--stop", "--instanceId", "job7"}, nothing,
         [](RecordConfig& c) { c.stop = true; c.instanceId = "job7"; }},
        {"stop without id", {"-stop"}, nothing, [](RecordConfig& c) { c.stop = true; }},
        {"summary off", {"-pdfSummary", "false"}, nothing, [](RecordConfig& c) { c.pdfSummary = false; }},
        {"summary on over stored off", {"-pdfSummary", "true"}, [](RecordConfig& c) { c.pdfSummary = false; },
         [](RecordConfig& c) { c.pdfSummary = true; }},
        {"summary interval", {"-pdfThumbnailSeconds", "30"}, nothing,
         [](RecordConfig& c) { c.pdfThumbnailSeconds = 30; }},
        {"value after =", {"--audioDev=声卡(电脑播放的声音)", "-filePath", "/v/录像.mp4"}, nothing,
         [](RecordConfig& c) {
             c.audioDev = QString::fromUtf8("声卡(电脑播放的声音)");
             c.filePath = QString::fromUtf8("/v/录像.mp4");
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordConfig stored;
        c.stored(stored);
        RecordConfig expected = stored;
        c.expected(expected);
        QStringList refused;
        const RecordConfig parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, stored, {}, &refused);
        EXPECT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
        EXPECT_TRUE(parsed == expected);
        EXPECT_EQ(parsed.textWaterMark, expected.textWaterMark);
        EXPECT_EQ(parsed.picWaterMark, expected.picWaterMark);
    }
}

// A number outside the range the help names, or no number at all, is
// refused with the option, the value and what is allowed.
TEST(ParseCommandLine, NumbersOutsideTheirRangesAreRefused) {
    struct RefusedCase {
        QStringList arguments;
        const char* line;
    };
    const RefusedCase cases[] = {
        {{"-maxSingleFileTime", "0"}, "-maxSingleFileTime \"0\": a whole number from 1 to 720 (hours)"},
        {{"-maxSingleFileTime", "721"}, "-maxSingleFileTime \"721\": a whole number from 1 to 720 (hours)"},
        {{"-maxSingleFileSize", "abc"}, "-maxSingleFileSize \"abc\": a whole number from 1 to 102400 (MB)"},
        {{"-maxSingleFileSize", "0"}, "-maxSingleFileSize \"0\": a whole number from 1 to 102400 (MB)"},
        {{"-maxSingleFileSize", "102401"}, "-maxSingleFileSize \"102401\": a whole number from 1 to 102400 (MB)"},
        {{"-videoFrameRate", "fast"}, "-videoFrameRate \"fast\": a whole number from 1 to 30 (frames per second)"},
        {{"-videoFrameRate", "0"}, "-videoFrameRate \"0\": a whole number from 1 to 30 (frames per second)"},
        {{"-videoFrameRate", "60"}, "-videoFrameRate \"60\": a whole number from 1 to 30 (frames per second)"},
        {{"-videoQuality", "-7"}, "-videoQuality \"-7\": a whole number from 1 to 100"},
        {{"-videoQuality", "2.5"}, "-videoQuality \"2.5\": a whole number from 1 to 100"},
        {{"-screenIndex", "0x1"}, "-screenIndex \"0x1\": a whole number from 0 to 2147483647"},
        {{"-screenIndex", "-1"}, "-screenIndex \"-1\": a whole number from 0 to 2147483647"},
        {{"-watermarkType", "3"}, "-watermarkType \"3\": a whole number from 0 to 2 (0 none, 1 text, 2 picture)"},
        {{"-watermarkType", ""}, "-watermarkType \"\": a whole number from 0 to 2 (0 none, 1 text, 2 picture)"},
        {{"-pdfThumbnailSeconds", "-1"}, "-pdfThumbnailSeconds \"-1\": a whole number from 0 to 86400 (seconds)"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QStringList refused;
        const RecordConfig stored;
        const RecordConfig parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, stored, {}, &refused);
        EXPECT_EQ(refused, QStringList{QString::fromUtf8(c.line)});
        // The stored value stays: the run is refused anyway.
        EXPECT_EQ(parsed.videoFrameRate, stored.videoFrameRate);
        EXPECT_EQ(parsed.maxSingleFileSize, stored.maxSingleFileSize);
        EXPECT_EQ(parsed.maxSingleFileTime, stored.maxSingleFileTime);
    }
    // Every refused value is named.
    QStringList refused;
    parseCommandLine({"tavrisk", "-videoFrameRate", "0", "-videoQuality", "0"}, RecordConfig(), {}, &refused);
    EXPECT_EQ(refused.size(), 2);
}

// The program works from its own directory; what the caller named relative
// to where it stood must still mean that place.
TEST(ParseCommandLine, RelativePathsCountFromTheCallersDirectory) {
    struct RelativeCase {
        QStringList arguments;
        const char* filePath;
        const char* picture;
    };
    const RelativeCase cases[] = {
        {{"-filePath", "rec.mkv"}, "/home/u/work/rec.mkv", ""},
        {{"-filePath", "../v/rec.mp4"}, "/home/u/v/rec.mp4", ""},
        {{"-filePath", "/abs/rec.mkv"}, "/abs/rec.mkv", ""},
        {{"-watermarkType", "2", "-watermark", "logo.png"}, "", "/home/u/work/logo.png"},
        // Text is no path, whatever it looks like.
        {{"-watermarkType", "1", "-watermark", "a/b"}, "", ""},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RecordConfig parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, RecordConfig(),
                                                     QStringLiteral("/home/u/work"));
        EXPECT_EQ(parsed.filePath, QString::fromUtf8(c.filePath));
        EXPECT_EQ(parsed.picWaterMark, QString::fromUtf8(c.picture));
    }
    // A stored picture is left as stored when the command line names none.
    RecordConfig stored;
    stored.waterMarkType = 2;
    stored.picWaterMark = QStringLiteral("stored.png");
    EXPECT_EQ(parseCommandLine({"tavrisk", "-cmdMode"}, stored, QStringLiteral("/x")).picWaterMark,
              QStringLiteral("stored.png"));
}

struct PathCase {
    const char* filePath;
    int storedType;
    const char* outDir;  // nullptr: stays as stored
    int fileType;
};

TEST(ApplyFilePath, DirectoryAndCaseSensitiveExtension) {
    const PathCase cases[] = {
        // Upper case matches neither ".flv" nor ".mp4": MKV, whatever was stored.
        {"/v/rec.FLV", 1, "/v/", 0},
        {"/v/rec.FLV", 2, "/v/", 0},
        {"/v/rec.MP4", 2, "/v/", 0},
        {"/v/rec.flv", 0, "/v/", 2},
        {"/v/rec.mp4", 2, "/v/", 1},
        {"/v/rec.mkv", 1, "/v/", 0},
        {"/v/rec.avi", 1, "/v/", 0},
        {"/v/rec", 2, "/v/", 2},            // no extension keeps the stored type
        {"/v.d/rec", 1, "/v.d/", 1},        // a dot in a directory is no extension
        {"/v/sub/../rec.mp4", 0, "/v/", 1},
        {"", 2, nullptr, 2},
        // A folder: the default name goes into it, with the stored type.
        {"/v/dir/", 1, "/v/dir/", 1},
        {"/v/dir.mp4/", 0, "/v/dir.mp4/", 0},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.filePath);
        RecordConfig config;
        config.outDir = "/stored/";
        config.fileType = c.storedType;
        config.filePath = c.filePath;
        applyFilePath(config);
        EXPECT_EQ(config.outDir, c.outDir ? QString(c.outDir) : QString("/stored/"));
        EXPECT_EQ(config.fileType, c.fileType);
        if (QString(c.filePath).endsWith('/')) {
            EXPECT_TRUE(config.filePath.isEmpty());
        }
    }
}

// A folder that exists is the output folder even without its trailing "/";
// given relative, it keeps the "/" through the caller's directory.
TEST(ApplyFilePath, AnExistingFolderIsTheOutputFolder) {
    const QString folder = test::makeScratchDir("folder-as-output");
    RecordConfig config;
    config.fileType = 2;
    config.filePath = folder;
    applyFilePath(config);
    EXPECT_EQ(config.outDir, folder + "/");
    EXPECT_TRUE(config.filePath.isEmpty());
    EXPECT_EQ(config.fileType, 2);

    const RecordConfig parsed = parseCommandLine({"tavrisk", "-filePath", "out/"}, RecordConfig(), "/home/u");
    EXPECT_EQ(parsed.filePath, "/home/u/out/");
}

TEST(ApplyFilePath, RelativePathResolvesAgainstCurrentDirectory) {
    RecordConfig config;
    config.filePath = "out/rec.mp4";
    applyFilePath(config);
    EXPECT_EQ(config.outDir, QDir::currentPath() + "/out/");
    EXPECT_EQ(config.fileType, 1);
}

}  // namespace
}  // namespace tavrisk
