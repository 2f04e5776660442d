/*
 * Tests loading and saving of the settings file, the reset of out-of-range recording values, and
 * the rules that choose the data and program-files directories. The ConfigFile fixture points the
 * data directory at a fresh scratch folder for each test. The run log opens once, in a folder of
 * its own, so logCount keeps reading the same file, and log checks compare counts before and after
 * an action. Loading is tolerant field by field: a value of the wrong JSON type keeps its default,
 * while an unparsable, missing or unusable file gives all defaults.
 */
#include "base/DataDirectory.h"
#include "platform/InstallLocation.h"
#include "app/RecordConfig.h"
#include "app/ScreenCastToken.h"
#include "app/RecordRanges.h"
#include "base/RunLog.h"
#include "TestFiles.h"
#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {
namespace {

using test::gbk;
using test::readAll;

// ASSERT_TRUE in a void helper returns only from writeFile. The calling test goes on and fails
// later on the file's contents.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The persisted fields, compared as the file would hold them.
QByteArray persisted(const RecordConfig& config) {
    // Compact JSON of only what configToJson writes, so two configs match exactly when the
    // settings file would hold the same bytes.
    return QJsonDocument(configToJson(config)).toJson(QJsonDocument::Compact);
}

class ConfigFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The run log opens once per process; keep it in a folder of its own
        // so that later data-directory changes do not move it.
        setDataDirectory(test::makeScratchDir("config-log"));
        // Writing a line now opens the log in "config-log", before SetUp moves the data directory
        // for each test.
        logLine(kInfo, "config tests");
    }
    void SetUp() override { setDataDirectory(test::makeScratchDir("config")); }
    // The run log is in GBK, so the search text is encoded the same way before counting.
    static int logCount(const char* text) { return readAll(runLogPath()).count(gbk(text)); }
};

struct LoadCase {
    const char* name;
    QByteArray content;
    std::function<void(RecordConfig&)> expected;  // applied to the defaults
};

TEST_F(ConfigFile, LoadAppliesTypeRulesFieldByField) {
    // Anything that is not a JSON object gives all defaults. That includes a file with invalid
    // UTF-8, whose valid "videoFrameRate": 25 is then not taken either. A fractional number, or
    // one beyond int, loads as 0. A negative waterMarkType is kept unchecked, since range checks
    // come later. In a key list only numbers survive. Request keys such as filePath or stop are
    // not settings and are ignored.
    const LoadCase cases[] = {
        {"empty file", "", [](RecordConfig&) {}},
        {"array at the top", "[1, 2, 3]", [](RecordConfig&) {}},
        {"string at the top", "\"videoFrameRate\"", [](RecordConfig&) {}},
        {"broken json", "{\"videoFrameRate\": 25,", [](RecordConfig&) {}},
        {"invalid utf-8 in a string", "{\"outDir\": \"\xff\xfe/x/\", \"videoFrameRate\": 25}", [](RecordConfig&) {}},
        {"fractional rate becomes 0", "{\"videoFrameRate\": 25.5}", [](RecordConfig& c) { c.videoFrameRate = 0; }},
        {"whole numbers taken", "{\"videoFrameRate\": 25, \"videoQuality\": 80, \"fileType\": 2}",
         [](RecordConfig& c) { c.videoFrameRate = 25; c.videoQuality = 80; c.fileType = FileType::Flv; }},
        {"numbers beyond int become 0", "{\"maxSingleFileSize\": 1e300, \"maxSingleFileTime\": 99999999999}",
         [](RecordConfig& c) { c.maxSingleFileSize = 0; c.maxSingleFileTime = 0; }},
        {"negative number kept", "{\"waterMarkType\": -3}",
         [](RecordConfig& c) { c.waterMarkType = WaterMarkType(-3); }},
        {"empty key list", "{\"hotKey\": []}", [](RecordConfig& c) { c.keys.hotKey.clear(); }},
        {"non-numbers skipped in key list", "{\"hotKey\": [\"a\", 88, null, [1], 16777249]}",
         [](RecordConfig& c) { c.keys.hotKey = {88, 16777249}; }},
        {"key list as object ignored", "{\"stopKey\": {\"0\": 1}}", [](RecordConfig&) {}},
        {"number for a string", "{\"outDir\": 5}", [](RecordConfig&) {}},
        {"strings taken", "{\"outDir\": \"/v/\", \"audioDev\": \"声卡(电脑播放的声音)\"}",
         [](RecordConfig& c) { c.outDir = "/v/"; c.audioDev = QString::fromUtf8("声卡(电脑播放的声音)"); }},
        {"wrong types everywhere",
         "{\"videoFrameRate\": \"30\", \"videoQuality\": true, \"fileType\": null, \"showTask\": 0,"
         " \"splitByTime\": \"false\", \"checkUpdate\": [], \"audioDev\": 7, \"rtmpServer\": {},"
         " \"textWaterMark\": false, \"hotKey\": 88, \"screen2Key\": \"50\"}",
         [](RecordConfig&) {}},
        {"booleans taken", "{\"showTask\": false, \"splitByTime\": false, \"reachTimeStop\": true, \"useCamera\": true}",
         [](RecordConfig& c) { c.showTask = false; c.splitByTime = false; c.reachTimeStop = true; c.useCamera = true; }},
        {"forum and updater secret taken",
         "{\"supportForumUrl\": \"https://forum.example/t\", \"updaterClientSecret\": \"Ab28Hc60Qx94Kx45\"}",
         [](RecordConfig& c) { c.supportForumUrl = "https://forum.example/t"; c.updaterClientSecret = "Ab28Hc60Qx94Kx45"; }},
        {"unknown keys ignored", "{\"filePath\": \"/x.mp4\", \"stop\": true, \"instanceId\": \"a\"}",
         [](RecordConfig&) {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same settings file in this test's folder.
        writeFile(configFilePath(), c.content);
        RecordConfig expected;
        c.expected(expected);
        const RecordConfig loaded = loadConfig();
        EXPECT_EQ(persisted(loaded), persisted(expected));
        // hotKey is also compared directly, so a list mismatch prints both lists.
        EXPECT_EQ(loaded.keys.hotKey, expected.keys.hotKey);
    }
}

// An empty file is read without a failure line. A missing file logs exactly one failure line and
// loads the defaults.
TEST_F(ConfigFile, EmptyFileLogsNothingMissingFileLogsOnce) {
    const int before = logCount("config文件读取失败");
    writeFile(configFilePath(), "");
    loadConfig();
    EXPECT_EQ(logCount("config文件读取失败"), before);
    QFile::remove(configFilePath());
    const RecordConfig loaded = loadConfig();
    EXPECT_EQ(logCount("config文件读取失败"), before + 1);
    EXPECT_EQ(persisted(loaded), persisted(RecordConfig{}));
}

// What may stand under the settings file's name besides a settings file.
struct UnusableCase {
    const char* name;
    std::function<void(const QString& path)> make;
};

// Each of these is refused with the defaults and exactly one failure line: a fifo with no writer,
// a link to /dev/zero, a directory, and a regular file one byte past kMaxConfigBytes. Loading runs
// on its own thread with a 10-second limit, so a reader that blocks shows up as a test failure
// instead of a hang.
TEST_F(ConfigFile, OnlyABoundedRegularFileIsRead) {
    const UnusableCase cases[] = {
        {"fifo without a writer", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path), 0600), 0); }},
        {"link to an endless device", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"directory", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"file past the size bound", [](const QString& path) {
             writeFile(path, "{\"videoFrameRate\": 25}");
             // Growing the file pads it with zero bytes past the bound; its JSON head alone would
             // be valid.
             ASSERT_TRUE(QFile::resize(path, kMaxConfigBytes + 1));
         }},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since each case leaves something in the file's place.
        setDataDirectory(test::makeScratchDir("config-unusable"));
        c.make(configFilePath());
        const int before = logCount("config文件读取失败");
        auto loading = std::async(std::launch::async, [] { return loadConfig(); });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "loading blocked";
            // Let the blocked reader go so that the test can end.
            const int writer = ::open(QFile::encodeName(configFilePath()), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // get() waits for the loader, which has been released if it was blocked.
        EXPECT_EQ(persisted(loading.get()), persisted(RecordConfig{}));
        EXPECT_EQ(logCount("config文件读取失败"), before + 1);
    }
}

TEST_F(ConfigFile, LongWatermarkTextUnderTheBoundIsKept) {
    // About 20 MB of text, which the test counts as under the file bound: a long value by itself
    // is not refused.
    const QString text(20 * 1024 * 1024, QChar('w'));  // 20 MB of JSON text
    writeFile(configFilePath(), "{\"textWaterMark\": \"" + text.toUtf8() + "\"}");
    EXPECT_EQ(loadConfig().textWaterMark.size(), text.size());
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameSettings) {
    // Values at the ends of their ranges, text with quotes and a newline to exercise escaping, and
    // an empty key list next to filled ones.
    RecordConfig config;
    config.outDir = QString::fromUtf8("/录像/存档");  // saved with its "/"
    config.audioDev = "alsa_input.usb-mic";
    config.fileType = FileType::Mp4;
    config.videoFrameRate = 30;
    config.videoQuality = 100;
    config.maxSingleFileSize = 102400;
    config.maxSingleFileTime = 720;
    config.reachTimeStop = true;
    config.showTask = false;
    config.waterMarkType = WaterMarkType::Picture;
    config.textWaterMark = QString::fromUtf8("机密 \"quoted\"\n第二行");
    config.picWaterMark = "/pics/mark.png";
    config.useCamera = true;
    config.videoDev = "Integrated Camera";
    config.rtmpServer = "rtmp://127.0.0.1:1935/live/x";
    config.checkUpdate = false;
    config.checkBeta = true;
    config.splitBySize = true;
    config.splitByTime = false;
    config.picUseWater = false;
    config.pdfSummary = false;
    config.pdfThumbnailSeconds = 30;
    config.keys.hotKey = {};
    config.keys.stopKey = {16777249, 84};
    config.keys.screen2Key = {16777251, 16777248, 50};
    saveConfig(config);

    const RecordConfig loaded = loadConfig();
    RecordConfig expected = config;
    // The round trip adds a trailing "/" to outDir. Every other field comes back as it was set.
    expected.outDir += '/';
    EXPECT_EQ(persisted(loaded), persisted(expected));
    EXPECT_EQ(loaded.textWaterMark, config.textWaterMark);
    EXPECT_EQ(loaded.keys.screen2Key, config.keys.screen2Key);
}

TEST_F(ConfigFile, WrittenFileIsFlatIndentedAndTyped) {
    saveConfig(RecordConfig{});
    const QByteArray text = readAll(configFilePath());
    // The default frame rate of 15 is written as a top-level key with four-space indentation.
    EXPECT_TRUE(text.contains("\n    \"videoFrameRate\": 15"));
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    // QJsonObject lists keys in sorted order, so this list is alphabetical. Equality means no key
    // is missing and none is extra.
    const QStringList keys = {"audioDev", "checkBeta", "checkUpdate", "fileType", "hotKey",
                              "maxSingleFileSize", "maxSingleFileTime", "outDir", "pdfSummary", "pdfThumbnailSeconds",
                              "picUseWater", "picWaterMark",
                              "reachTimeStop", "regKey", "rtmpServer", "screen1Key", "screen2Key",
                              "screenCastToken", "showFolder", "showTask", "signingKey",
                              "splitBySize", "splitByTime", "stopKey", "supportForumUrl", "textWaterMark",
                              "timestampServer", "updaterClientSecret", "useCamera", "videoDev",
                              "videoFrameRate", "videoQuality", "waterMarkType"};
    EXPECT_EQ(object.keys(), keys);
    EXPECT_TRUE(object.value("fileType").isDouble());
    EXPECT_TRUE(object.value("showTask").isBool());
    EXPECT_TRUE(object.value("outDir").isString());
    EXPECT_TRUE(object.value("hotKey").isArray());
}

TEST_F(ConfigFile, ScreenCastTokenIsWrittenAloneAndOlderFilesStayValid) {
    // A file from before the token existed loads with an empty one.
    RecordConfig older;
    older.videoFrameRate = 25;
    QJsonObject object = configToJson(older);
    // Removing the key stands in for a settings file written before the token field existed.
    object.remove("screenCastToken");
    QFile file(configFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
    file.close();
    EXPECT_TRUE(loadConfig().screenCastToken.isEmpty());
    EXPECT_EQ(loadConfig().videoFrameRate, 25);

    // A new token goes into the file at once, every other value kept.
    storeScreenCastToken("token-1");
    EXPECT_EQ(loadConfig().screenCastToken, "token-1");
    EXPECT_EQ(loadConfig().videoFrameRate, 25);

    // Where there is no file yet, the defaults are written with it.
    ASSERT_TRUE(QFile::remove(configFilePath()));
    // With no file present, storing the token writes the defaults around it.
    storeScreenCastToken("token-2");
    RecordConfig expected;
    expected.screenCastToken = "token-2";
    EXPECT_EQ(persisted(loadConfig()), persisted(expected));
}

TEST_F(ConfigFile, SaveCreatesMissingDirectories) {
    // Three levels that do not exist yet; saveConfig creates all of them.
    setDataDirectory(dataDirectory() + "a/b/c/");
    saveConfig(RecordConfig{});
    EXPECT_TRUE(QFile::exists(configFilePath()));
}

TEST_F(ConfigFile, UnwritableLocationsLogTheirLine) {
    // Permissions do not stop root, so the obstacles are files in the way.
    const QString base = dataDirectory();
    // A regular file named "blocker" makes it impossible to create any directory below it.
    writeFile(base + "blocker", "x");
    setDataDirectory(base + "blocker/inner/");
    const int mkdirBefore = logCount("创建配置文件目录失败: ");
    saveConfig(RecordConfig{});
    const QByteArray log = readAll(runLogPath());
    EXPECT_EQ(log.count(gbk("创建配置文件目录失败: ")), mkdirBefore + 1);
    // The log line carries the full directory that could not be created, followed by a newline.
    EXPECT_TRUE(log.contains(gbk("创建配置文件目录失败: ") + (base + "blocker/inner/").toUtf8() + "\n"));

    setDataDirectory(base);
    // A directory where the settings file should be makes the write fail and logs one line.
    QDir().mkpath(base + "SRConfig.json");  // a directory where the file belongs
    const int writeBefore = logCount("config文件写失败");
    saveConfig(RecordConfig{});
    EXPECT_EQ(logCount("config文件写失败"), writeBefore + 1);
}

// The four values before the check, the issues expected in order, and the four values after.
struct RangeCase {
    int frameRate, quality, size, hours;
    std::vector<RangeIssue> issues;
    int frameRateAfter, qualityAfter, sizeAfter, hoursAfter;
};

// Every value out of its range is reset in the same pass: none waits for the
// next start, when this one would already record with it.
TEST(RecordRanges, EveryOutOfRangeValueIsResetAtOnce) {
    using I = RangeIssue;
    // Bounds are inclusive: frame rate 1–30, reset to 15; quality 1–100, reset to 20; split size
    // 1–102400, reset to 1024; hours 1–720, reset to 12. The last case breaks all four, gets all
    // four issues, and has every value reset in the same call.
    const RangeCase cases[] = {
        {1, 1, 1, 1, {}, 1, 1, 1, 1},
        {30, 100, 102400, 720, {}, 30, 100, 102400, 720},
        {0, 20, 1024, 12, {I::FrameRate}, 15, 20, 1024, 12},
        {31, 20, 1024, 12, {I::FrameRate}, 15, 20, 1024, 12},
        {-5, 20, 1024, 12, {I::FrameRate}, 15, 20, 1024, 12},
        {15, 0, 1024, 12, {I::Quality}, 15, 20, 1024, 12},
        {15, 101, 1024, 12, {I::Quality}, 15, 20, 1024, 12},
        {15, 20, 0, 12, {I::SplitSize}, 15, 20, 1024, 12},
        {15, 20, 102401, 12, {I::SplitSize}, 15, 20, 1024, 12},
        {15, 20, 1024, 0, {I::SplitTime}, 15, 20, 1024, 12},
        {15, 20, 1024, 721, {I::SplitTime}, 15, 20, 1024, 12},
        {0, 500, 0, 0, {I::FrameRate, I::Quality, I::SplitSize, I::SplitTime}, 15, 20, 1024, 12},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameRate << "/" << c.quality << "/" << c.size << "/" << c.hours);
        int frameRate = c.frameRate, quality = c.quality, size = c.size, hours = c.hours;
        // checkRecordRanges writes its resets through the braced values into these locals, which
        // the lines below check.
        EXPECT_EQ(checkRecordRanges({frameRate, quality, size, hours}), c.issues);
        EXPECT_EQ(frameRate, c.frameRateAfter);
        EXPECT_EQ(quality, c.qualityAfter);
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(hours, c.hoursAfter);
    }
}

TEST(RecordRanges, StoredNonsenseIsResetWithItsMessages) {
    // 25.5 loads as 0 and 500 is past 100, so both are out of range. The hours are given as 0. The
    // split size keeps its default, so no SplitSize issue is expected.
    RecordConfig config = configFromJson("{\"videoFrameRate\": 25.5, \"videoQuality\": 500, "
                                         "\"maxSingleFileTime\": 0}");
    const RangedValues values{config.videoFrameRate, config.videoQuality, config.maxSingleFileSize,
                              config.maxSingleFileTime};
    EXPECT_EQ(checkRecordRanges(values),
              (std::vector<RangeIssue>{RangeIssue::FrameRate, RangeIssue::Quality, RangeIssue::SplitTime}));
    // The first call reset the config's fields, so a second check finds nothing.
    EXPECT_TRUE(checkRecordRanges(values).empty());
    // Each message names the default value it restored.
    EXPECT_STREQ(rangeMessage(RangeIssue::FrameRate).text, "视频帧率设置太大或者太小,已经还原成默认值15");
    EXPECT_STREQ(rangeMessage(RangeIssue::Quality).text, "视频质量设置太大或者太小,已经还原成默认值20");
    EXPECT_STREQ(rangeMessage(RangeIssue::SplitTime).text, "单个文件时长设置太大或者太小,已经还原成默认值12小时");
    EXPECT_STREQ(rangeMessage(RangeIssue::Quality).title, "错误");
}

TEST(DataDirectoryRule, InstalledCopiesUseThePerUserLocation) {
    // Program directories under /usr or /opt share the per-user location returned for "/usr/bin".
    const QString perUser = dataDirectoryFor("/usr/bin");
    EXPECT_TRUE(perUser.endsWith("/Pelmora/Tavrisk/"));
    struct Case { const char* programDirectory; const char* expected; };
    // The prefix must be a whole path component, so "/usrx" and "/optional" do not match. It must
    // also lead the path: "/home/u/usr/app" does not match. Every other directory gets
    // "configure/" beside the program, and "/" gives "/configure/" with no doubled slash.
    const Case cases[] = {
        {"/usr/lib/tavrisk", nullptr},
        {"/usr", nullptr},
        {"/opt/tavrisk", nullptr},
        {"/usr/local/lib/tavrisk/", nullptr},
        {"/usrx/tools", "/usrx/tools/configure/"},
        {"/optional/app", "/optional/app/configure/"},
        {"/home/u/usr/app", "/home/u/usr/app/configure/"},
        {"/work/build", "/work/build/configure/"},
        {"/", "/configure/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programDirectory);
        EXPECT_EQ(dataDirectoryFor(c.programDirectory), c.expected ? QString(c.expected) : perUser);
    }
}

TEST(DataDirectoryRule, InstalledProgramsReadTheirFilesFromTheSharedFolder) {
    struct Case { const char* programDirectory; const char* files; };
    // A "bin" directory under /usr, /usr/local or an /opt folder maps to that prefix's
    // share/tavrisk. Any other directory, installed or not, is the program's own directory.
    const Case cases[] = {
        {"/usr/bin", "/usr/share/tavrisk"},
        {"/usr/local/bin", "/usr/local/share/tavrisk"},
        {"/opt/tavrisk/bin", "/opt/tavrisk/share/tavrisk"},
        {"/usr/lib/tavrisk", "/usr/lib/tavrisk"},  // an installed copy that keeps its files beside it
        {"/home/u/build", "/home/u/build"},
        {"/home/u/bin", "/home/u/bin"},            // not installed: beside the program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programDirectory);
        EXPECT_EQ(programFilesDirectory(c.programDirectory), QString(c.files));
    }
}

}  // namespace
}  // namespace tavrisk
