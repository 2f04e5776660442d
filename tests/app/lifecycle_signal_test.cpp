// Termination signals as a service manager, a terminal or a closed session
// send them: the recording is finished and reported as by the program's own
// quit, and only a user who insists (a third signal) cuts it short.
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace tavrisk::test {
namespace {

QByteArray signalLine(int signalNumber) { return gbk("收到结束信号 ") + QByteArray::number(signalNumber); }

class SignalledRuns : public ProgramRuns {
protected:
    // Starts a recording into `<name>.mp4` and returns once frames are on disk.
    void startRecording(ProgramCopy& recorder, const QString& name) {
        file = videos + "/" + name + ".mp4";
        recorder.start({"-filePath", file, "-instanceId", name});
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(file).size() > 0; }, 15000));
        QThread::msleep(1500);
    }
    void expectFinishedRecording(ProgramCopy& recorder) {
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.standardError().toStdString();
        EXPECT_TRUE(recorder.log().endsWith(kEnded + "\n"));
        const MediaInfo info = probeMedia(file);
        EXPECT_TRUE(info.ok) << "an MP4 cut off has no index";
        EXPECT_GT(info.videoFrames, 0);
        EXPECT_TRUE(QFileInfo::exists(file + ".sha256"));  // the report was written
        EXPECT_EQ(QDir(sockets + "/tavrisk").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                  QStringList{});
    }
    QString file;
};

TEST_F(SignalledRuns, EachTerminationSignalFinishesTheRecording) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        ProgramCopy recorder("signalled", sockets);
        startRecording(recorder, "sig" + QString::number(signalNumber));
        recorder.signal(signalNumber);
        ASSERT_TRUE(recorder.waitForExit(30000));
        EXPECT_TRUE(recorder.log().contains(signalLine(signalNumber)));
        expectFinishedRecording(recorder);
    }
}

TEST_F(SignalledRuns, SecondSignalWhileFinishingIsIgnored) {
    ProgramCopy recorder("signalled-twice", sockets);
    startRecording(recorder, "twice");
    recorder.signal(SIGTERM);
    recorder.signal(SIGINT);
    ASSERT_TRUE(recorder.waitForExit(30000));
    expectFinishedRecording(recorder);
}

TEST_F(SignalledRuns, ThirdSignalEndsAtOnce) {
    ProgramCopy recorder("signalled-thrice", sockets);
    startRecording(recorder, "thrice");
    recorder.signal(SIGTERM);
    recorder.signal(SIGINT);
    recorder.signal(SIGHUP);
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_TRUE(recorder.crashed());  // ended by the signal itself
}

TEST_F(SignalledRuns, SignalBeforeTheRecordingStartsEndsTheRunCleanly) {
    ProgramCopy recorder("signalled-early", sockets);
    recorder.start(recording("early-signal"));
    ASSERT_TRUE(recorder.waitForLog(kStarted));
    recorder.signal(SIGTERM);
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_EQ(recorder.exitCode(), 0);
    EXPECT_TRUE(recorder.log().endsWith(kEnded + "\n"));
    // Either no file at all or a finished one.
    for (const QString& name : QDir(videos).entryList({"*.mkv"}, QDir::Files))
        EXPECT_TRUE(probeMedia(videos + "/" + name).ok) << name.toStdString();
}

TEST_F(SignalledRuns, GuiInstanceQuitsAndKeepsItsSettings) {
    // While the window is still being set up, and once it is shown.
    for (const int delayMs : {0, 300}) {
        SCOPED_TRACE(delayMs);
        ProgramCopy gui("gui-signalled", sockets);
        gui.start({});
        ASSERT_TRUE(gui.waitForLog(kStarted));
        QThread::msleep(delayMs);
        gui.signal(SIGTERM);
        ASSERT_TRUE(gui.waitForExit(30000));
        EXPECT_EQ(gui.exitCode(), 0);
        EXPECT_TRUE(gui.log().endsWith(kEnded + "\n"));
        EXPECT_TRUE(QFile::exists(gui.dataDirectory() + "SRConfig.json"));
    }
}

}  // namespace
}  // namespace tavrisk::test
