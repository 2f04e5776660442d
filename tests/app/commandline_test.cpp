#include "app/CommandLine.h"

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
        {"unknown type drops the watermark", {"-watermarkType", "3", "-watermark", "abc"}, nothing,
         [](RecordConfig& c) { c.waterMarkType = 3; }},
        {"split time turns splitting on", {"-maxSingleFileTime", "2"},
         [](RecordConfig& c) { c.splitByTime = false; },
         [](RecordConfig& c) { c.splitByTime = true; c.maxSingleFileTime = 2; }},
        {"split size with nonsense", {"-maxSingleFileSize", "big"}, nothing,
         [](RecordConfig& c) { c.splitBySize = true; c.maxSingleFileSize = 0; }},
        {"numbers in base 10", {"-videoFrameRate", "010", "-screenIndex", "0x1", "-videoQuality", "-7"}, nothing,
         [](RecordConfig& c) { c.videoFrameRate = 10; c.screenIndex = 0; c.videoQuality = -7; }},
        {"frame rate not a number", {"-videoFrameRate", "fast"}, nothing,
         [](RecordConfig& c) { c.videoFrameRate = 0; }},
        {"stop single dash", {"-stop", "-instanceId", "job7"}, nothing,
         [](RecordConfig& c) { c.stop = true; c.instanceId = "job7"; }},
        {"stop double dash", {"--stop", "--instanceId", "job7"}, nothing,
         [](RecordConfig& c) { c.stop = true; c.instanceId = "job7"; }},
        {"stop without id", {"-stop"}, nothing, [](RecordConfig& c) { c.stop = true; }},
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
        const RecordConfig parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, stored);
        EXPECT_TRUE(parsed == expected);
        EXPECT_EQ(parsed.textWaterMark, expected.textWaterMark);
        EXPECT_EQ(parsed.picWaterMark, expected.picWaterMark);
    }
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
    }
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
