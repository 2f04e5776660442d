// What a command line or the stored settings ask for, taken as the help
// names it: values outside their ranges refused before anything starts, a
// stored one reset with a warning, a small split size that splits at that
// size, and a folder given as the output.
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace tavrisk::test {
namespace {

TEST_F(ProgramRuns, NumbersOutsideTheHelpsRangesAreRefusedBeforeAnythingStarts) {
    struct Case {
        QStringList arguments;
        const char* line;
    };
    const Case cases[] = {
        {{"-maxSingleFileTime", "0"}, "-maxSingleFileTime \"0\": a whole number from 1 to 720 (hours)"},
        {{"-maxSingleFileSize", "abc"}, "-maxSingleFileSize \"abc\": a whole number from 1 to 102400 (MB)"},
        {{"-maxSingleFileSize", "102401"}, "-maxSingleFileSize \"102401\": a whole number from 1 to 102400 (MB)"},
        {{"-videoFrameRate", "60"}, "-videoFrameRate \"60\": a whole number from 1 to 30 (frames per second)"},
        {{"-videoFrameRate", "x"}, "-videoFrameRate \"x\": a whole number from 1 to 30 (frames per second)"},
        {{"-videoQuality", "0"}, "-videoQuality \"0\": a whole number from 1 to 100"},
        {{"-screenIndex", "one"}, "-screenIndex \"one\": a whole number from 0 to 2147483647"},
        {{"-watermarkType", "5"}, "-watermarkType \"5\": a whole number from 0 to 2 (0 none, 1 text, 2 picture)"},
    };
    ProgramCopy program("refused-values", sockets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QByteArray err;
        EXPECT_EQ(program.run(recording("refused") + c.arguments, nullptr, &err), 1);
        EXPECT_TRUE(err.contains(QByteArray("tavrisk: ") + c.line)) << err.toStdString();
        EXPECT_TRUE(err.contains("nothing was recorded")) << err.toStdString();
    }
    EXPECT_TRUE(QDir(videos).entryList(QDir::Files).isEmpty()) << QDir(videos).entryList().join(' ').toStdString();
    EXPECT_FALSE(program.log().contains(gbk("-----开始录制-----")));
}

// A stored value out of range is no caller's mistake: the run goes on with
// the default and says so.
TEST_F(ProgramRuns, StoredValueOutOfRangeIsResetWithAWarning) {
    ProgramCopy recorder("reset-rate", sockets);
    ProgramCopy stopper("stopper-reset", sockets);
    ASSERT_TRUE(QDir().mkpath(recorder.dataDirectory()));
    QFile stored(recorder.dataDirectory() + "SRConfig.json");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("{\"videoFrameRate\": 0, \"videoQuality\": 500}");
    stored.close();
    recorder.start(recording("rate0"));
    ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
    // Both at the same start: the quality does not wait for the next one.
    for (const QByteArray& warning : {QByteArray("视频帧率设置太大或者太小,已经还原成默认值15"),
                                     QByteArray("视频质量设置太大或者太小,已经还原成默认值20")}) {
        EXPECT_TRUE(waitUntil([&] { return recorder.standardError().contains(warning); }, 5000));
        EXPECT_TRUE(recorder.log().contains(gbk("[warning] ") + QByteArray("错误: ") + warning));
    }
    EXPECT_TRUE(recorder.isRunning());
    // Frames enough for the probe to measure the rate: of a single frame
    // FFmpeg 7's probe reports a guess (30).
    QThread::msleep(1500);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "rate0"}), 0);
    ASSERT_TRUE(recorder.waitForExit(20000));
    EXPECT_EQ(recorder.exitCode(), 0);
    const MediaInfo info = probeMedia(videos + "/rate0.mkv");
    ASSERT_TRUE(info.ok);
    EXPECT_NEAR(info.videoFps, 15.0, 0.5);
}

// The smallest split size the help offers splits at about that size, not
// into a new file every few seconds.
TEST_F(ProgramRuns, OneMegabyteSplitsAtAboutOneMegabyte) {
    display_->startMovingContent(640, 480, 30);  // bytes for the encoder to spend
    ProgramCopy recorder("split-1mb", sockets);
    ProgramCopy stopper("stopper-split", sockets);
    recorder.start(recording("split") +
                   QStringList{"-maxSingleFileSize", "1", "-videoQuality", "100", "-videoFrameRate", "30"});
    ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
    QDir folder(videos);
    // Two files closed by size.  Split at 0 MB, a new file came every three
    // seconds and held next to nothing.
    EXPECT_TRUE(waitUntil([&] { return folder.entryList({"split_2.mkv"}, QDir::Files).size() == 1; }, 120000))
        << folder.entryList().join(' ').toStdString();
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "split"}), 0);
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_EQ(recorder.exitCode(), 0);

    const QStringList closed{"split.mkv", "split_1.mkv"};
    for (const QString& name : closed) {
        SCOPED_TRACE(name.toStdString());
        const qint64 size = QFileInfo(videos + "/" + name).size();
        EXPECT_GE(size, 1024 * 1024 * 8 / 10);
        EXPECT_LE(size, 1024 * 1024 * 3 / 2);
        const MediaInfo info = probeMedia(videos + "/" + name);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.videoCodec, "h264");
        EXPECT_GT(info.durationSec, 0.5);
    }
    EXPECT_TRUE(probeMedia(videos + "/split_2.mkv").ok);
}

// A folder as the output: the recording goes into it under the default
// name, whether the folder is named with its "/" or exists.
TEST_F(ProgramRuns, AFolderGivenAsTheOutputGetsTheRecordingInside) {
    ProgramCopy stopper("stopper-folder", sockets);
    const QString existing = videos + "/existing";
    ASSERT_TRUE(QDir().mkpath(existing));
    struct Case {
        const char* what;
        QString given;
        QString folder;
    };
    const Case cases[] = {
        {"with its slash", videos + "/existing/", existing},
        {"existing, without a slash", existing, existing},
        {"relative, with its slash", "rel/", videos + "/rel"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCopy recorder(QStringLiteral("folder-%1").arg(run), sockets);
        const QString id = QStringLiteral("folder%1").arg(run++);
        if (c.folder != existing) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
        }
        const QStringList before = QDir(c.folder).entryList(QDir::Files);
        // Relative paths count from where the caller stands.
        recorder.setWorkingDirectory(videos);
        recorder.start({"-filePath", c.given, "-instanceId", id});
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        QThread::msleep(1500);
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
        ASSERT_TRUE(recorder.waitForExit(20000));
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.standardError().toStdString();
        QStringList made = QDir(c.folder).entryList({"*.mkv"}, QDir::Files);
        for (const QString& old : before)
            made.removeAll(old);
        ASSERT_EQ(made.size(), 1) << QDir(c.folder).entryList().join(' ').toStdString();
        EXPECT_TRUE(made.first().startsWith(QString::fromUtf8("屏幕录像_"))) << made.first().toStdString();
        EXPECT_TRUE(probeMedia(c.folder + "/" + made.first()).ok);
    }
    // Nothing beside the folders, and no hidden ".mkv" in them.
    EXPECT_TRUE(QDir(videos).entryList({"*.mkv"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(existing).entryList({".mkv"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace tavrisk::test
