// Command-line runs nobody watches: every message goes to the caller, a run
// that cannot record ends with a failure, and stop requests are never lost.
#include "PaintedWindows.h"
#include "ProgramRuns.h"
#include "RecordedPicture.h"
#include "XInput.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <csignal>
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

// A caller that stops reading (standard error piped into `head`, a closed
// terminal) costs the run its messages, not its file and report.
TEST_F(ProgramRuns, CallerThatStopsReadingLosesOnlyTheMessages) {
    XDisplay moving(640, 480);
    moving.exportToEnvironment();
    moving.startMovingContent(640, 360);
    ProgramCopy recorder("unread", sockets);
    recorder.setOutputUnread(true);
    recorder.start(recording("unread"));
    ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
    QThread::msleep(2000);
    ProgramCopy stopper("unread-stop", sockets);
    stopper.run({"-stop", "-instanceId", "unread"});
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_FALSE(recorder.crashed()) << "ended by a signal";
    EXPECT_EQ(recorder.exitCode(), 0);
    const MediaInfo probe = probeMedia(videos + "/unread.mkv");
    EXPECT_TRUE(probe.ok);
    EXPECT_GT(probe.videoFrames, 10);
    EXPECT_TRUE(QFileInfo(videos + "/unread.mkv.sha256").size() > 0) << "no hash report";
}

// The last file is shown in the file manager when a recording ends, unless
// the caller (a script whose next recording the window would cover) says not.
TEST_F(ProgramRuns, FileManagerShowsTheLastFileUnlessTurnedOff) {
    const QString bin = makeScratchDir("opener");
    const QString opened = bin + "/opened.txt";
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(opened).toUtf8());
    }
    QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList choices[] = {{}, {"-showFolder", "false"}};
    for (const QStringList& choice : choices) {
        SCOPED_TRACE(choice.join(' ').toStdString());
        QFile::remove(opened);
        ProgramCopy recorder("folder-shown", sockets);
        recorder.setVariable("TAVRISK_NO_FILE_MANAGER", "0");
        recorder.setVariable("PATH", bin + ":" + qEnvironmentVariable("PATH"));
        recorder.start(recording("shown") + choice);
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        ProgramCopy("folder-stopper", sockets).run({"-stop", "-instanceId", "shown"});
        ASSERT_TRUE(recorder.waitForExit(20000));
        EXPECT_EQ(recorder.exitCode(), 0);
        const bool shown = waitUntil([&] { return QFile::exists(opened); }, 3000);
        EXPECT_EQ(shown, choice.isEmpty());
        if (shown)
            EXPECT_EQ(readAll(opened).trimmed(), QDir(videos).absolutePath().toUtf8());
        QDir(videos).removeRecursively();
        QDir().mkpath(videos);
    }
}

// A display that stops answering (a hung or stopped X server) holds the
// screen input in its read: a stop or a signal still ends the run at once,
// with what was recorded until then closed and reported.
TEST_F(ProgramRuns, FrozenDisplayNeitherHoldsTheStopNorTheSignal) {
    struct Case {
        const char* what;
        bool onDesktop;  // the toolkit on the same display, as on a desktop
        bool bySignal;
    };
    const Case cases[] = {{"stop, offscreen", false, false}, {"signal, on the desktop", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XDisplay frozen(640, 480);
        frozen.exportToEnvironment();
        frozen.startMovingContent(320, 240);
        const QString id = c.bySignal ? "frozen-signal" : "frozen-stop";
        ProgramCopy recorder(id, sockets);
        if (c.onDesktop)
            recorder.setDesktop(frozen.name());
        recorder.start(recording(id));
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        QThread::msleep(2000);
        frozen.setFrozen(true);
        QThread::msleep(500);
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        if (c.bySignal)
            recorder.signal(SIGTERM);
        else
            ProgramCopy(id + "-stopper", sockets).run({"-stop", "-instanceId", id});
        const bool ended = recorder.waitForExit(15000);
        frozen.setFrozen(false);
        ASSERT_TRUE(ended || recorder.waitForExit(15000));
        EXPECT_TRUE(ended) << "the run waited for the display to come back";
        EXPECT_LT(sinceAsked.elapsed(), 8000);
        const MediaInfo info = probeMedia(videos + "/" + id + ".mkv");
        EXPECT_TRUE(info.ok);
        EXPECT_GT(info.durationSec, 1.5);
        EXPECT_TRUE(QFileInfo::exists(videos + "/" + id + ".mkv.log.txt"));
    }
}

// A command-line run records the screen it is given and puts nothing of its
// own there: while it records, the display holds no window of the process,
// mapped or not, and the picture is the desktop's alone.
TEST_F(ProgramRuns, RecordsWithoutAnyWindowOfItsOwn) {
    constexpr unsigned kDesktop = 0x3070b0;
    XDisplay desktop(640, 480);
    PaintedWindows painter(desktop.name());
    painter.paintBackground(kDesktop);
    ProgramCopy recorder("no-window", sockets);
    recorder.setDesktop(desktop.name());
    recorder.start(recording("no-window") + QStringList{"-videoFrameRate", "10"});
    ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
    QThread::msleep(2000);
    const std::optional<std::vector<unsigned long>> own = windowsOfProcess(desktop.name(), recorder.processId());
    ASSERT_TRUE(own.has_value()) << "the display could not be read";
    for (const unsigned long window : *own)
        ADD_FAILURE() << "the recorder made the window 0x" << std::hex << window;
    EXPECT_EQ(ProgramCopy("no-window-stopper", sockets).run({"-stop", "-instanceId", "no-window"}), 0);
    ASSERT_TRUE(recorder.waitForExit(20000));
    EXPECT_EQ(recorder.exitCode(), 0) << recorder.standardError().toStdString();
    const QString video = videos + "/no-window.mkv";
    const MediaInfo info = probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(QSize(info.width, info.height), QSize(640, 480));
    EXPECT_GT(info.durationSec, 1.5);
    const RgbFrame frame = decodedFrame(video, 1.0);
    ASSERT_FALSE(frame.isNull());
    const QRect pointer(300, 220, 40, 40);  // the pointer waits mid-screen
    const PictureComparison seen = comparePicture(frame, kDesktop, {}, QRect(), pointer);
    EXPECT_GT(seen.checked, 0);
    EXPECT_EQ(seen.wrong, 0) << seen.describe();
    EXPECT_TRUE(QFileInfo::exists(video + ".log.txt"));
}

// A stop that comes after the start but before the first frame is in the file
// waits for that frame: a file stopped earlier would hold no picture.  At one
// frame a second the first one is written about a second after the start.
TEST_F(ProgramRuns, StopBeforeTheFirstFrameWaitsForIt) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "signal" : "stop request");
        const QString id = bySignal ? "first-frame-signal" : "first-frame-stop";
        ProgramCopy recorder(id, sockets);
        recorder.start(recording(id) + QStringList{"-videoFrameRate", "1"});
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        if (bySignal) {
            recorder.signal(SIGTERM);
        } else {
            // The connection is the request, as -stop makes it, without a
            // second program's start-up in between.
            QLocalSocket stop;
            stop.connectToServer(instanceSocket(sockets, id));
            EXPECT_TRUE(stop.waitForConnected(2000)) << stop.errorString().toStdString();
        }
        ASSERT_TRUE(recorder.waitForExit(20000));
        EXPECT_EQ(recorder.exitCode(), 0);
        const QByteArray err = recorder.standardError();
        EXPECT_TRUE(err.contains("tavrisk: stop came before the first frame; stopping once it is in the file"))
            << err.toStdString();
        const MediaInfo info = probeMedia(videos + "/" + id + ".mkv");
        ASSERT_TRUE(info.ok);
        EXPECT_GE(info.videoFrames, 1);
        EXPECT_TRUE(QFileInfo::exists(videos + "/" + id + ".mkv.log.txt"));
    }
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
