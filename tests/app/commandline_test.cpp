/*
 * Tests the command-line parser and the step that turns a requested file path into an output
 * folder and file type. Each parser case starts from default options, applies a "stored" lambda to
 * mimic the saved settings, and copies that record before applying an "expected" lambda, so a case
 * names only the fields it changes. parseCommandLine is always given "tavrisk" as the program
 * name, the stored settings, an optional caller directory and, in some tests, a list that collects
 * refused options. A refused value shows up only in that list, never as a changed setting.
 * applyFilePath is tested on its own: it fills settings.outDir and settings.fileType from
 * request.filePath and empties the request path when that path names a folder.
 */
#include "app/CommandLine.h"
#include "TestServices.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

using Options = CommandLineOptions;

// One table row. Fields the lambdas leave alone stay at their defaults on both sides, so they are
// compared as well.
struct OptionCase {
    const char* name;
    QStringList arguments;  // without the program
    std::function<void(Options&)> stored;    // applied to the defaults first
    std::function<void(Options&)> expected;  // applied to the stored record
};

// Settings are compared through their JSON form from configToJson, so only fields that function
// writes count. Request fields are compared one by one, and any request field not listed here is
// ignored.
bool operator==(const Options& a, const Options& b) {
    const CommandLineRequest& x = a.request;
    const CommandLineRequest& y = b.request;
    return configToJson(a.settings) == configToJson(b.settings) && x.filePath == y.filePath &&
           x.screenIndex == y.screenIndex && x.instanceId == y.instanceId && x.allScreen == y.allScreen &&
           x.stop == y.stop;
}

// The no-change lambda, for a side that equals the defaults.
const auto nothing = [](Options&) {};

TEST(ParseCommandLine, OptionsOverlayTheStoredSettings) {
    // Only the exact lowercase word "true" sets a flag: "1" and "True" leave allScreen false. A
    // watermark value goes to textWaterMark or picWaterMark by type, whichever order the options
    // come in. Without -watermarkType the stored type decides, and with the default type a value
    // is dropped. Numbers with a leading zero are decimal, so "010" is 10. A single dash, a double
    // dash and "--name=value" all work.
    const OptionCase cases[] = {
        {"cmdMode alone changes nothing", {"-cmdMode"}, nothing, nothing},
        {"allScreen 1 is false", {"-allScreen", "1"}, nothing, nothing},
        {"allScreen True is false", {"-allScreen", "True"}, nothing, nothing},
        {"allScreen true", {"-allScreen", "true"}, nothing, [](Options& c) { c.request.allScreen = true; }},
        {"showTask false", {"--showTask", "false"}, nothing, [](Options& c) { c.settings.showTask = false; }},
        {"showTask true over stored false", {"-showTask", "true"}, [](Options& c) { c.settings.showTask = false; },
         [](Options& c) { c.settings.showTask = true; }},
        {"watermark without a type", {"-watermark", "abc"}, nothing, nothing},
        {"watermark after its type", {"-watermarkType", "1", "-watermark", "abc"}, nothing,
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::Text; c.settings.textWaterMark = "abc"; }},
        {"watermark before its type", {"-watermark", "abc", "-watermarkType", "1"}, nothing,
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::Text; c.settings.textWaterMark = "abc"; }},
        {"picture watermark", {"-watermarkType", "2", "-watermark", "/p/m.png"}, nothing,
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::Picture; c.settings.picWaterMark = "/p/m.png"; }},
        {"stored type decides", {"-watermark", "/p/m.png"},
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::Picture; },
         [](Options& c) { c.settings.picWaterMark = "/p/m.png"; }},
        {"watermark type none", {"-watermarkType", "0", "-watermark", "abc"},
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::Text; },
         [](Options& c) { c.settings.waterMarkType = WaterMarkType::None; }},
        {"split time turns splitting on", {"-maxSingleFileTime", "2"},
         [](Options& c) { c.settings.splitByTime = false; },
         [](Options& c) { c.settings.splitByTime = true; c.settings.maxSingleFileTime = 2; }},
        {"split size at the ends of its range", {"-maxSingleFileSize", "1"}, nothing,
         [](Options& c) { c.settings.splitBySize = true; c.settings.maxSingleFileSize = 1; }},
        {"split size at the ends of its range", {"-maxSingleFileSize", "102400"}, nothing,
         [](Options& c) { c.settings.splitBySize = true; c.settings.maxSingleFileSize = 102400; }},
        {"split time at the end of its range", {"-maxSingleFileTime", "720"}, nothing,
         [](Options& c) { c.settings.splitByTime = true; c.settings.maxSingleFileTime = 720; }},
        {"numbers in base 10", {"-videoFrameRate", "010", "-screenIndex", "01", "-videoQuality", "100"}, nothing,
         [](Options& c) { c.settings.videoFrameRate = 10; c.request.screenIndex = 1; c.settings.videoQuality = 100; }},
        {"stop single dash", {"-stop", "-instanceId", "job7"}, nothing,
         [](Options& c) { c.request.stop = true; c.request.instanceId = "job7"; }},
        {"stop double dash", {"--stop", "--instanceId", "job7"}, nothing,
         [](Options& c) { c.request.stop = true; c.request.instanceId = "job7"; }},
        {"stop without id", {"-stop"}, nothing, [](Options& c) { c.request.stop = true; }},
        {"summary off", {"-pdfSummary", "false"}, nothing, [](Options& c) { c.settings.pdfSummary = false; }},
        {"summary on over stored off", {"-pdfSummary", "true"}, [](Options& c) { c.settings.pdfSummary = false; },
         [](Options& c) { c.settings.pdfSummary = true; }},
        {"summary interval", {"-pdfThumbnailSeconds", "30"}, nothing,
         [](Options& c) { c.settings.pdfThumbnailSeconds = 30; }},
        {"value after =", {"--audioDev=声卡(电脑播放的声音)", "-filePath", "/v/录像.mp4"}, nothing,
         [](Options& c) {
             // Converted from UTF-8 explicitly, so the comparison is between the same characters
             // the parser produced.
             c.settings.audioDev = QString::fromUtf8("声卡(电脑播放的声音)");
             c.request.filePath = QString::fromUtf8("/v/录像.mp4");
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults first, then the case's stored changes.
        Options stored;
        c.stored(stored);
        // A copy of stored, so expected differs from it only by the listed changes.
        Options expected = stored;
        c.expected(expected);
        QStringList refused;
        // The caller directory is empty here. The only path in this table is absolute, so nothing
        // depends on it.
        const Options parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, stored.settings, {}, &refused);
        // On failure, the refused lines are printed to explain why.
        EXPECT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
        EXPECT_TRUE(parsed == expected);
        // The watermark strings are also compared directly, so a mismatch shows both values.
        EXPECT_EQ(parsed.settings.textWaterMark, expected.settings.textWaterMark);
        EXPECT_EQ(parsed.settings.picWaterMark, expected.settings.picWaterMark);
    }
}

// A number outside the range the help names, or no number at all, is
// refused with the option, the value and what is allowed.
TEST(ParseCommandLine, NumbersOutsideTheirRangesAreRefused) {
    // The arguments, and the single exact line the parser must refuse them with.
    struct RefusedCase {
        QStringList arguments;
        const char* line;
    };
    // The line format is the option, the value in quotes, then the allowed range. Hex ("0x1"),
    // signs, fractions, words and the empty string are refused. Each range end is just outside: 0
    // and 721 hours, 0 and 102401 MB, 0 and 60 frames. The screen index allows 0 up to the largest
    // int.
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
        // Default settings are passed as stored, so the unchanged fields can be checked against
        // them.
        const RecordConfig parsed =
            parseCommandLine(QStringList{"tavrisk"} + c.arguments, stored, {}, &refused).settings;
        // Exactly one line per bad option, with nothing added.
        EXPECT_EQ(refused, QStringList{QString::fromUtf8(c.line)});
        // The stored value stays: the run is refused anyway.
        EXPECT_EQ(parsed.videoFrameRate, stored.videoFrameRate);
        EXPECT_EQ(parsed.maxSingleFileSize, stored.maxSingleFileSize);
        EXPECT_EQ(parsed.maxSingleFileTime, stored.maxSingleFileTime);
    }
    // Every refused value is named.
    QStringList refused;
    // Two bad values in one call give two lines: parsing goes on past the first refusal.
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
    // With caller directory "/home/u/work", "rec.mkv" becomes "/home/u/work/rec.mkv".
    // "../v/rec.mp4" is cleaned up to "/home/u/v/rec.mp4". A picture watermark is resolved the
    // same way, but text is not, and picWaterMark stays empty.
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
        const CommandLineOptions parsed = parseCommandLine(QStringList{"tavrisk"} + c.arguments, RecordConfig(),
                                                           QStringLiteral("/home/u/work"));
        EXPECT_EQ(parsed.request.filePath, QString::fromUtf8(c.filePath));
        EXPECT_EQ(parsed.settings.picWaterMark, QString::fromUtf8(c.picture));
    }
    // A stored picture is left as stored when the command line names none.
    RecordConfig stored;
    // The stored picture is relative on purpose: it must not be resolved against "/x" when the
    // command line names no watermark.
    stored.waterMarkType = WaterMarkType::Picture;
    stored.picWaterMark = QStringLiteral("stored.png");
    EXPECT_EQ(parseCommandLine({"tavrisk", "-cmdMode"}, stored, QStringLiteral("/x")).settings.picWaterMark,
              QStringLiteral("stored.png"));
}

// One applyFilePath case: the path, the stored type, and the expected outDir and fileType.
struct PathCase {
    const char* filePath;
    FileType storedType;
    const char* outDir;  // nullptr: stays as stored
    FileType fileType;
};

TEST(ApplyFilePath, DirectoryAndCaseSensitiveExtension) {
    // The extension match is case-sensitive. Only lowercase ".flv" and ".mp4" choose their type,
    // and every other extension, ".FLV" included, gives MKV. A path without an extension keeps the
    // stored type. outDir is the cleaned-up directory with a trailing "/", so "/v/sub/../rec.mp4"
    // gives "/v/". An empty path leaves outDir at its stored value.
    const PathCase cases[] = {
        // Upper case matches neither ".flv" nor ".mp4": MKV, whatever was stored.
        {"/v/rec.FLV", FileType::Mp4, "/v/", FileType::Mkv},
        {"/v/rec.FLV", FileType::Flv, "/v/", FileType::Mkv},
        {"/v/rec.MP4", FileType::Flv, "/v/", FileType::Mkv},
        {"/v/rec.flv", FileType::Mkv, "/v/", FileType::Flv},
        {"/v/rec.mp4", FileType::Flv, "/v/", FileType::Mp4},
        {"/v/rec.mkv", FileType::Mp4, "/v/", FileType::Mkv},
        {"/v/rec.avi", FileType::Mp4, "/v/", FileType::Mkv},
        {"/v/rec", FileType::Flv, "/v/", FileType::Flv},            // no extension keeps the stored type
        {"/v.d/rec", FileType::Mp4, "/v.d/", FileType::Mp4},        // a dot in a directory is no extension
        {"/v/sub/../rec.mp4", FileType::Mkv, "/v/", FileType::Mp4},
        {"", FileType::Flv, nullptr, FileType::Flv},
        // A folder: the default name goes into it, with the stored type.
        {"/v/dir/", FileType::Mp4, "/v/dir/", FileType::Mp4},
        {"/v/dir.mp4/", FileType::Mkv, "/v/dir.mp4/", FileType::Mkv},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.filePath);
        CommandLineOptions options;
        // "/stored/" marks the untouched outDir: a case expects it where its outDir is nullptr.
        options.settings.outDir = "/stored/";
        options.settings.fileType = c.storedType;
        options.request.filePath = c.filePath;
        applyFilePath(options.request, options.settings);
        EXPECT_EQ(options.settings.outDir, c.outDir ? QString(c.outDir) : QString("/stored/"));
        EXPECT_EQ(options.settings.fileType, c.fileType);
        // A trailing "/" means a folder. The request path is then cleared, so the default file
        // name goes into that folder.
        if (QString(c.filePath).endsWith('/')) {
            EXPECT_TRUE(options.request.filePath.isEmpty());
        }
    }
}

// A folder that exists is the output folder even without its trailing "/";
// given relative, it keeps the "/" through the caller's directory.
TEST(ApplyFilePath, AnExistingFolderIsTheOutputFolder) {
    // A real folder without a trailing "/" is still taken as the output folder, because it exists
    // on disk. The "/" is added and the stored type is kept.
    const QString folder = test::makeScratchDir("folder-as-output");
    CommandLineOptions options;
    options.settings.fileType = FileType::Flv;
    options.request.filePath = folder;
    applyFilePath(options.request, options.settings);
    EXPECT_EQ(options.settings.outDir, folder + "/");
    EXPECT_TRUE(options.request.filePath.isEmpty());
    EXPECT_EQ(options.settings.fileType, FileType::Flv);

    // A relative "out/" with caller directory "/home/u" keeps its "/" as "/home/u/out/".
    // applyFilePath then treats it as a folder even though it does not exist.
    const CommandLineOptions parsed = parseCommandLine({"tavrisk", "-filePath", "out/"}, RecordConfig(), "/home/u");
    EXPECT_EQ(parsed.request.filePath, "/home/u/out/");
}

// Without a caller directory, applyFilePath resolves a relative path against the process's current
// directory. With no extension rule in the way, ".mp4" selects MP4.
TEST(ApplyFilePath, RelativePathResolvesAgainstCurrentDirectory) {
    CommandLineOptions options;
    options.request.filePath = "out/rec.mp4";
    applyFilePath(options.request, options.settings);
    EXPECT_EQ(options.settings.outDir, QDir::currentPath() + "/out/");
    EXPECT_EQ(options.settings.fileType, FileType::Mp4);
}

}  // namespace
}  // namespace tavrisk
