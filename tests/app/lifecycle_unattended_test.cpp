// Command-line runs nobody watches: every message goes to the caller, a run
// that cannot record ends with a failure, and stop requests are never lost.
#include "ProgramRuns.h"

#include <QDir>
#include <QFileInfo>

namespace tavrisk::test {
namespace {

TEST_F(ProgramRuns, StartThatCannotHappenEndsTheRunWithItsReason) {
    struct Case {
        const char* what;
        QStringList arguments;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        {"missing folder", {"-filePath", videos + "/missing/a.mkv"}, "保存视频文件的目录不存在"},
        {"bad screen", {"-filePath", videos + "/b.mkv", "-screenIndex", "5"}, "屏幕index参数错误"},
        {"bad picture",
         {"-filePath", videos + "/c.mkv", "-watermarkType", "2", "-watermark", videos + "/none.png"},
         "添加图片水印失败"},
    };
    ProgramCopy program("cannot-start", sockets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray err;
        EXPECT_EQ(program.run(c.arguments + QStringList{"-instanceId", "cannot"}, nullptr, &err), 1);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(err.contains("the recording could not start")) << err.toStdString();
        EXPECT_TRUE(program.log().contains(QByteArray(c.message)));  // in the log as a warning line
    }
    EXPECT_TRUE(QDir(videos).entryList(QDir::Files).isEmpty());
}

// A file-size limit reached mid-file is a write that cannot be done, as a
// full disk is: the run closes what it has, says which file it could not
// finish and ends with a failure, instead of being killed by the limit's
// signal with nothing closed.
TEST_F(ProgramRuns, FileSizeLimitEndsTheRunAsAWriteError) {
    XDisplay moving(640, 480);
    moving.exportToEnvironment();
    moving.startMovingContent(640, 360);
    ProgramCopy recorder("fsize", sockets);
    recorder.setFileSizeLimit(256 * 1024);
    recorder.start(recording("fsize"));
    ASSERT_TRUE(recorder.waitForExit(60000)) << "the run did not end by itself at the limit";
    EXPECT_FALSE(recorder.crashed());
    EXPECT_EQ(recorder.exitCode(), 1) << recorder.standardError().toStdString();
    EXPECT_TRUE(recorder.standardError().contains("fsize")) << recorder.standardError().toStdString();
    const MediaInfo probe = probeMedia(videos + "/fsize.mkv");
    EXPECT_TRUE(probe.ok);
    EXPECT_GT(probe.videoFrames, 1);
}

TEST_F(ProgramRuns, StopInTheFirstMomentsIsNotLost) {
    ProgramCopy recorder("recorder-early", sockets);
    ProgramCopy stopper("stopper-early", sockets);
    recorder.start(recording("early"));
    // Right after start-up, long before the devices are checked.
    ASSERT_TRUE(recorder.waitForLog(kStarted));
    QByteArray err;
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "early"}, nullptr, &err), 0);
    EXPECT_FALSE(err.contains("no instance answered")) << err.toStdString();
    ASSERT_TRUE(recorder.waitForExit(20000));
    EXPECT_EQ(recorder.exitCode(), 0);
    EXPECT_EQ(recorder.log().count(kStopRequest), 1);
    EXPECT_TRUE(recorder.log().endsWith(kEnded + "\n"));
    for (const QString& name : QDir(videos).entryList({"*.mkv"}, QDir::Files))
        EXPECT_TRUE(probeMedia(videos + "/" + name).ok) << name.toStdString();
}

TEST_F(ProgramRuns, StopThatReachesNobodySaysSo) {
    ProgramCopy stopper("stopper-nobody", sockets);
    QByteArray err;
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "nobody"}, nullptr, &err), 0);
    EXPECT_TRUE(err.contains("no instance answered under the id \"nobody\"")) << err.toStdString();
}

}  // namespace
}  // namespace tavrisk::test
