// The built program in GUI mode, driven as a user drives it: real clicks on
// the bar, real keys on its question boxes, a window manager's close request.
// It runs in a fresh home whose videos folder does not exist yet.
#include "../app/ProgramCopy.h"
#include "TestFiles.h"
#include "TestServices.h"
#include "XInput.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QByteArray kStartLine = test::gbk("-----开始录制-----");

// Where the bar's buttons are, inside the bar.
const QPoint kStartButton(210, 22);
const QPoint kStopButton(242, 22);
const QPoint kFirstScreenButton(35, 53);

class BarProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test::XDisplay(1280, 720); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        sockets = test::makeScratchDir("bar-sockets");
        home = test::makeScratchDir("bar-home");
        videos = home + "/Videos";
        program = std::make_unique<test::ProgramCopy>("bar-program", sockets);
        program->setDesktop(display());
        program->setVariable("HOME", home);
        program->setVariable("XDG_CONFIG_HOME", home + "/.config");
    }
    QString display() const { return display_->name(); }

    // Starts the program and returns its bar's place on the screen.
    QRect startProgram() {
        program->start({});
        const unsigned long bar = test::waitForWindow(display(), QString::fromUtf8("屏幕录制"));
        if (!bar)
            return {};
        barWindow = bar;
        return test::windowGeometry(display(), bar);
    }
    // Start, then the first button of the unfolded row.
    void startRecordingFromBar(const QRect& bar) {
        test::clickAt(display(), bar.topLeft() + kStartButton);
        ASSERT_TRUE(test::waitUntil(
            [&] { return test::windowGeometry(display(), barWindow).height() == 88; }, 10000));
        test::clickAt(display(), bar.topLeft() + kFirstScreenButton);
    }
    int startsLogged() const { return program->log().count(kStartLine); }
    QStringList videosIn(const QString& pattern) const {
        return QDir(videos).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QJsonObject savedSettings() const {
        QFile file(program->dataDirectory() + "SRConfig.json");
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    void quitProgram() {
        program->signal(SIGTERM);
        ASSERT_TRUE(program->waitForExit(60000));
        EXPECT_EQ(program->exitCode(), 0);
        EXPECT_FALSE(program->crashed());
    }

    QString sockets;
    QString home;
    QString videos;
    std::unique_ptr<test::ProgramCopy> program;
    unsigned long barWindow = 0;
    static inline test::XDisplay* display_ = nullptr;
};

TEST_F(BarProgram, RecordsFromTheBarIntoAFreshVideosFolderAndSavesTheCorrectedFrameRate) {
    ASSERT_FALSE(QDir(videos).exists());
    // A frame rate the program will not record with, as a hand-edited file has.
    QDir().mkpath(program->dataDirectory());
    QFile settings(program->dataDirectory() + "SRConfig.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"videoFrameRate": 0})");
    settings.close();

    const QRect bar = startProgram();
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar, QRect(1280 / 2 - 160, 0, 320, 44));
    startRecordingFromBar(bar);
    // The frame rate is put back to 15, with a word to the user first.
    ASSERT_TRUE(test::answerWindow(display(), QString::fromUtf8("错误"), "Return"));
    ASSERT_TRUE(test::waitUntil([&] { return startsLogged() == 1; }, 15000));
    // No refusal for a missing folder: the default one was made.
    EXPECT_EQ(test::findWindow(display(), QString::fromUtf8("目录不存在")), 0ul);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList files = videosIn("*.mkv");
            return !files.isEmpty() && QFileInfo(videos + "/" + files.first()).size() > 20000;
        },
        20000));
    EXPECT_EQ(test::windowGeometry(display(), barWindow).height(), 44);

    test::clickAt(display(), bar.topLeft() + kStopButton);
    ASSERT_TRUE(test::answerWindow(display(), QString::fromUtf8("结束录制"), "Return"));
    ASSERT_TRUE(test::waitUntil([&] { return videosIn("*.mkv.log.txt").size() == 1; }, 30000));
    const QStringList recordings = videosIn("*.mkv");
    ASSERT_EQ(recordings.size(), 1);
    const test::MediaInfo media = test::probeMedia(videos + "/" + recordings.first());
    EXPECT_TRUE(media.ok);
    EXPECT_EQ(media.videoCodec, "h264");
    EXPECT_GT(media.videoFrames, 0);
    EXPECT_EQ(media.width, 1280);

    // Closing the bar puts it away (minimised: this desktop has no
    // notification area); the program lives on.
    ASSERT_TRUE(test::requestClose(display(), barWindow));
    EXPECT_TRUE(program->waitForLog(test::gbk("没有通知区域, 主界面最小化"), 10000));
    EXPECT_TRUE(program->isRunning());

    quitProgram();
    const QJsonObject saved = savedSettings();
    EXPECT_EQ(saved.value("videoFrameRate").toInt(), 15);
    EXPECT_EQ(saved.value("outDir").toString(), videos + "/");

    // The next run starts straight away: the saved rate is in range.
    const QRect again = startProgram();
    ASSERT_FALSE(again.isEmpty());
    startRecordingFromBar(again);
    ASSERT_TRUE(test::waitUntil([&] { return startsLogged() == 2; }, 15000));
    EXPECT_EQ(test::findWindow(display(), QString::fromUtf8("错误")), 0ul);
    quitProgram();
    EXPECT_EQ(videosIn("*.mkv.log.txt").size(), 2);
}

TEST_F(BarProgram, ChosenFolderThatWentAwayIsRefusedNotRemade) {
    const QString chosen = home + "/gone";
    QDir().mkpath(program->dataDirectory());
    QFile settings(program->dataDirectory() + "SRConfig.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QJsonDocument(QJsonObject{{"outDir", chosen + "/"}}).toJson());
    settings.close();

    const QRect bar = startProgram();
    ASSERT_FALSE(bar.isEmpty());
    startRecordingFromBar(bar);
    ASSERT_TRUE(test::answerWindow(display(), QString::fromUtf8("目录不存在"), "Return"));
    EXPECT_FALSE(QDir(chosen).exists());
    EXPECT_EQ(startsLogged(), 1);
    quitProgram();
    EXPECT_FALSE(QDir(chosen).exists());
}

}  // namespace
}  // namespace tavrisk
