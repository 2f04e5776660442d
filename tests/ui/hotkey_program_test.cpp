// The hotkeys of the real program on a desktop it does not have the focus
// of: presses come from XTEST, as from the keyboard.
#include "KeyboardInput.h"
#include "ProgramCopy.h"
#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tavrisk::test {
namespace {

const QByteArray kStarted = gbk("----程序启动----");
const QByteArray kRecording = gbk("-----开始录制-----");
const QByteArray kStopped = gbk("-----结束录制-----");
const QByteArray kScreenshot = gbk("快捷键: 截图");
const QByteArray kRegion = gbk("快捷键: 区域录制");
const QByteArray kAskToStop = gbk("快捷键: 结束录制");
const QByteArray kScreen1 = gbk("快捷键: 录制屏幕 0");

// Window ids of the visible windows whose title is `title`.
QStringList windowsNamed(const QString& display, const QString& title) {
    QByteArray out;
    runProgram("env", {"DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &out);
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

QStringList videosIn(const QString& folder) {
    return QDir(folder).entryList({"*.mkv"}, QDir::Files);
}

class HotkeyProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        sockets = makeScratchDir("hotkey-sockets");
        videos = makeScratchDir("hotkey-videos");
    }

    // Starts the program in GUI mode, recording into `videos` without sound.
    void startProgram(ProgramCopy& program) {
        QJsonObject settings;
        settings.insert("outDir", videos + "/");
        settings.insert("audioDev", "");
        settings.insert("videoFrameRate", 10);
        QDir().mkpath(program.dataDirectory());
        QFile file(program.dataDirectory() + "SRConfig.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        program.setDesktop(desktop.name());
        program.start({});
        ASSERT_TRUE(program.waitForLog(kStarted));
        // The bar is on screen once start-up, hotkeys included, is over.
        ASSERT_TRUE(waitUntil([&] { return !windowsNamed(desktop.name(), QString::fromUtf8("屏幕录制")).isEmpty(); },
                              20000));
    }

    XDisplay desktop{800, 600};
    QString sockets;
    QString videos;
};

TEST_F(HotkeyProgramTest, HotkeysRecordTakeScreenshotsAndAskBeforeStopping) {
    ProgramCopy program("hotkey-program", sockets);
    startProgram(program);

    // Idle: the stop hotkey asks nothing; the screen hotkey records.  Presses
    // are handled in order, so the question would be up before the start.
    ASSERT_TRUE(pressKeys(desktop.name(), "ctrl+alt+t ctrl+alt+1"));
    ASSERT_TRUE(program.waitForLog(kRecording, 20000));
    EXPECT_TRUE(program.log().contains(kScreen1));
    EXPECT_FALSE(program.log().contains(kAskToStop));
    EXPECT_TRUE(windowsNamed(desktop.name(), QString::fromUtf8("结束录制")).isEmpty());

    // Recording: the region hotkey does nothing, the screenshot hotkey opens
    // the overlay.
    ASSERT_TRUE(pressKeys(desktop.name(), "ctrl+alt+q ctrl+alt+x"));
    EXPECT_TRUE(program.waitForLog(kScreenshot));
    EXPECT_FALSE(program.log().contains(kRegion));
    // Leave the overlay (a press of Escape closes it) for the question below.
    pressKeys(desktop.name(), "Escape");

    // Recording, Num Lock on: the stop hotkey asks; "确定" stops.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList files = videosIn(videos);
        return !files.isEmpty() && QFileInfo(videos + "/" + files.first()).size() > 4096;
    }, 20000));
    ASSERT_TRUE(pressKeys(desktop.name(), "Num_Lock ctrl+alt+t"));
    QStringList question;
    ASSERT_TRUE(waitUntil([&] {
        question = windowsNamed(desktop.name(), QString::fromUtf8("结束录制"));
        return !question.isEmpty();
    }, 15000)) << "no question after the stop hotkey";
    EXPECT_FALSE(program.log().contains(kStopped)) << "stopped before the answer";
    // The default button is "确定".
    EXPECT_EQ(runProgram("env", {"DISPLAY=" + desktop.name(), "xdotool", "windowfocus", "--sync", question.first(),
                                 "key", "Return"}),
              0);
    ASSERT_TRUE(program.waitForLog(kStopped, 20000));
    const QString video = videos + "/" + videosIn(videos).first();
    ASSERT_TRUE(waitUntil([&] { return probeMedia(video).ok; }, 20000)) << "not playable: " << video.toStdString();
    const MediaInfo info = probeMedia(video);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_GT(info.videoFrames, 0);
    EXPECT_GT(info.durationSec, 0.0);
    pressKeys(desktop.name(), "Num_Lock");
}

}  // namespace
}  // namespace tavrisk::test
