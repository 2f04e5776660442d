// The program on a desktop with a notification area, driven as a user drives
// it: real clicks on the tray icon, its menu and the bar, and signals from a
// session that ends.  Also the updater the program launches at start-up.
#include "DesktopInput.h"
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <csignal>

namespace tavrisk::test {
namespace {

// Size of the suite's one display; the bar and button spots derive from the width.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The bar sits centred at the top: 320 wide.
constexpr int kBarX = kWidth / 2 - 160;
// With the bar at x 480 (1280 / 2 − 160), Start is clicked at x 690, and Stop, on the next line,
// at 722.
const QPoint kStartButton{kBarX + 210, 22};
const QPoint kStopButton{kBarX + 242, 22};
// The first screen's button, shown after Start is clicked, at x 515 and y 53.
const QPoint kFirstScreenButton{kBarX + 10 + 25, 40 + 5 + 8};

const QByteArray kRecordingStarted = gbk("-----开始录制-----");

// dataDirectory must end with a separator, since the file name is appended directly.
void writeSettings(const QString& dataDirectory, const QJsonObject& settings) {
    QDir().mkpath(dataDirectory);
    QFile file(dataDirectory + "SRConfig.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(settings).toJson());
}

class TrayRuns : public ::testing::Test {
protected:
    // Created once for the suite and deleted after its last test.
    static void SetUpTestSuite() { display_ = new XDisplay(kWidth, kHeight); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    // Each test gets fresh socket and video folders and a new tray host; TearDown destroys the
    // host.
    void SetUp() override {
        sockets = makeScratchDir("tray-sockets");
        videos = makeScratchDir("tray-videos");
        trayHost = std::make_unique<TrayHost>(display());
    }
    void TearDown() override { trayHost.reset(); }
    static QString display() { return display_->name(); }

    // Starts the window with its videos going to `videos`; returns once its
    // tray icon is docked.
    void startGui(ProgramCopy& gui, QJsonObject settings = {}) {
        // Videos always go to this test's folder, and update checks stay off unless the caller
        // sets checkUpdate.
        settings.insert("outDir", videos + "/");
        if (!settings.contains("checkUpdate"))
            settings.insert("checkUpdate", false);
        writeSettings(gui.dataDirectory(), settings);
        gui.setDesktop(display());
        gui.start({});
        // Start-up counts as complete only once kStarted is logged, the icon is docked and a
        // window with the program's title exists.
        ASSERT_TRUE(gui.waitForLog(kStarted));
        trayIcon = trayHost->waitForIcon();
        ASSERT_FALSE(trayIcon.isNull()) << "no tray icon docked";
        ASSERT_TRUE(waitUntil([&] { return !windowsTitled(display(), QString::fromUtf8("屏幕录制")).isEmpty(); },
                              15000));
    }
    // Opens the tray menu with a right click and walks it with the keyboard.
    void chooseFromTrayMenu(const QStringList& keys) {
        // Button 3 is the right button; the pause lets the menu open before the keys are sent.
        clickAt(display(), trayIcon, 3);
        QThread::msleep(700);
        pressKeys(display(), keys + QStringList{"Return"});
    }
    void quitFromTrayMenu() { chooseFromTrayMenu({"Up"}); }  // the last entry
    // Answers the box titled `title` with its default button.
    bool answerBox(const char* utf8Title) {
        const QString title = QString::fromUtf8(utf8Title);
        const QString& t = title;
        // Waits up to 15 s for the box and focuses it so Return reaches it; the answer counts only
        // if the box closes within 10 s.
        if (!waitUntil([&] { return !windowsTitled(display(), t).isEmpty(); }, 15000))
            return false;
        focusWindowTitled(display(), t);
        pressKeys(display(), {"Return"});
        return waitUntil([&] { return windowsTitled(display(), t).isEmpty(); }, 10000);
    }
    // Records the first screen through the bar's buttons; returns the file.
    QString startRecordingFromBar(ProgramCopy& gui) {
        clickAt(display(), kStartButton);
        QThread::msleep(500);
        clickAt(display(), kFirstScreenButton);
        EXPECT_TRUE(gui.waitForLog(kRecordingStarted));
        QString file;
        waitUntil([&] {
            // The recording counts as begun once the first .mkv holds bytes. If that never happens
            // within 15 s, file stays empty and expectFinishedRecording fails.
            const QStringList names = QDir(videos).entryList({"*.mkv"}, QDir::Files);
            if (names.isEmpty() || QFileInfo(videos + "/" + names.first()).size() == 0)
                return false;
            file = videos + "/" + names.first();
            return true;
        }, 15000);
        // A further 1.5 s so the file holds frames before the caller stops it.
        QThread::msleep(1500);
        return file;
    }
    void expectFinishedRecording(const QString& file) {
        ASSERT_FALSE(file.isEmpty());
        const MediaInfo info = probeMedia(file);
        EXPECT_TRUE(info.ok);
        EXPECT_GT(info.videoFrames, 0);
        EXPECT_TRUE(QFileInfo::exists(file + ".log.txt"));
        EXPECT_TRUE(QFileInfo::exists(file + ".sha256"));
        QByteArray check;
        // bash -c takes the folder as $0 and the checksum file's name as $1, so sha256sum checks
        // from inside the videos folder.
        EXPECT_EQ(runProgram("bash", {"-c", "cd \"$0\" && sha256sum -c \"$1\"", videos,
                                      QFileInfo(file).fileName() + ".sha256"}, &check), 0)
            << check.toStdString();
    }
    void expectCleanEnd(ProgramCopy& gui) {
        ASSERT_TRUE(gui.waitForExit(30000));
        EXPECT_EQ(gui.exitCode(), 0) << gui.standardError().toStdString();
        // The end line must be the last thing logged.
        EXPECT_TRUE(gui.log().endsWith(kEnded + "\n"));
        EXPECT_TRUE(QFile::exists(gui.dataDirectory() + "SRConfig.json"));
    }

    QString sockets;
    QString videos;
    std::unique_ptr<TrayHost> trayHost;
    QPoint trayIcon;
    static inline XDisplay* display_ = nullptr;
};

TEST_F(TrayRuns, QuitFromTheTrayMenuSavesSettingsAndLogsTheEnd) {
    ProgramCopy gui("tray-quit", sockets);
    startGui(gui);
    // Removed after start-up, so its presence in expectCleanEnd shows that quitting wrote the
    // settings.
    QFile::remove(gui.dataDirectory() + "SRConfig.json");
    quitFromTrayMenu();
    expectCleanEnd(gui);
}

TEST_F(TrayRuns, QuitWhileRecordingIsRefusedAndAStoppedRecordingIsFinishedOnQuit) {
    ProgramCopy gui("tray-quit-recording", sockets);
    startGui(gui);
    const QString file = startRecordingFromBar(gui);
    quitFromTrayMenu();
    // Quitting while recording must raise a box; afterwards the program still runs and has not
    // logged its end.
    ASSERT_TRUE(answerBox("退出程序")) << "no refusal box";
    QThread::msleep(500);
    EXPECT_TRUE(gui.isRunning());
    EXPECT_FALSE(gui.log().contains(kEnded));
    // Stopped and quit at once: the report still being written is waited for.
    clickAt(display(), kStopButton);
    // The stop asks for confirmation in a box of its own.
    ASSERT_TRUE(answerBox("结束录制"));
    quitFromTrayMenu();
    expectCleanEnd(gui);
    expectFinishedRecording(file);
}

TEST_F(TrayRuns, TerminationSignalFinishesARecordingOfTheWindow) {
    ProgramCopy gui("tray-sigterm", sockets);
    startGui(gui);
    const QString file = startRecordingFromBar(gui);
    // SIGTERM during a recording must still yield a finished file, its report and checksum, and an
    // exit code of 0.
    gui.signal(SIGTERM);
    expectCleanEnd(gui);
    expectFinishedRecording(file);
}

// The desktop's opener replaced by a script that notes what it was given.
class OpenerRuns : public TrayRuns {
protected:
    void SetUp() override {
        TrayRuns::SetUp();
        bin = makeScratchDir("fake-opener");
        opened = bin + "/opened.txt";
        QFile script(bin + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The fake xdg-open appends each argument on its own line to opened.txt, showing exactly
        // what the program asked to open.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void prepare(ProgramCopy& gui) {
        // bin comes first on PATH, so the fake opener is found before any other.
        gui.setVariable("PATH", bin + ":" + qEnvironmentVariable("PATH"));
        gui.setVariable("TAVRISK_NO_FILE_MANAGER", "0");
    }
    QString openedText() const { return QString::fromUtf8(readAll(opened)); }
    QString bin;
    QString opened;
};

TEST_F(OpenerRuns, HelpFeedbackAndSaveFolderOpenWithTheDesktopsHandler) {
    ProgramCopy gui("tray-openers", sockets);
    ASSERT_TRUE(QFile::copy(TAVRISK_MANUAL, gui.directory() + "/manual.pdf"));
    prepare(gui);
    startGui(gui, QJsonObject{{"supportForumUrl", "forum.example.org/tavrisk"}});
    struct Case {
        const char* entry;
        int downs;  // separators are skipped by the keyboard
        QString expected;
    };
    const Case cases[] = {
        {"帮助", 3, gui.directory() + "/manual.pdf"},
        {"用户反馈", 4, "http://forum.example.org/tavrisk"},
        {"打开保存目录", 6, QDir(videos).absolutePath()},  // no file there yet: the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Removed before each entry, so the wait below sees only that entry's call.
        QFile::remove(opened);
        QStringList downs;
        for (int i = 0; i < c.downs; ++i)
            downs << "Down";
        chooseFromTrayMenu(downs);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(opened); }, 10000));
        EXPECT_EQ(openedText(), c.expected + "\n");
    }
    quitFromTrayMenu();
    expectCleanEnd(gui);
}

// A stand-in updater in the copied program's folder notes its arguments.
class UpdaterRuns : public ::testing::Test {
protected:
    void SetUp() override { sockets = makeScratchDir("updater-sockets"); }
    void installUpdater(ProgramCopy& copy) {
        argumentsFile = copy.directory() + "/updater-arguments.txt";
        // The updater goes in a folder of the same name inside the copied program's folder.
        ASSERT_TRUE(QDir().mkpath(copy.directory() + "/Corvane"));
        QFile tool(copy.directory() + "/Corvane/Corvane");
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // Writing to a .part file and renaming it means the test never reads a half-written
        // argument list.
        tool.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsFile + ".part' && mv '" + argumentsFile +
                    ".part' '" + argumentsFile + "'\n").toUtf8());
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList startAndReadArguments(ProgramCopy& copy, const QJsonObject& settings) {
        writeSettings(copy.dataDirectory(), settings);
        copy.start({});
        EXPECT_TRUE(copy.waitForLog(kStarted));
        // The wait's result is not checked: with no updater the file never appears, which callers
        // test afterwards.
        waitUntil([&] { return QFile::exists(argumentsFile); }, 15000);
        // SIGTERM then ends the program whether or not an updater ran.
        copy.signal(SIGTERM);
        EXPECT_TRUE(copy.waitForExit(30000));
        // Empty lines are skipped, so the trailing line break adds no element.
        return QString::fromUtf8(readAll(argumentsFile)).split('\n', Qt::SkipEmptyParts);
    }
    QString sockets;
    QString argumentsFile;
};

TEST_F(UpdaterRuns, UpdaterGetsItsArgumentsAndTheSecretStaysOutOfTheLog) {
    const QString secret = "Qz4DnB2xOi4HgU1s";
    const QStringList common = {"--check-update", "--startup", "--client-version=1.8.0.1199",
                                "--client-id=TAVRISK", "--client-secret=" + secret,
                                "--client-name=Tavrisk", "--email="};
    for (const bool beta : {false, true}) {
        SCOPED_TRACE(beta);
        ProgramCopy copy("updater", sockets);
        installUpdater(copy);
        const QStringList arguments = startAndReadArguments(
            copy, QJsonObject{{"checkUpdate", true}, {"checkBeta", beta}, {"updaterClientSecret", secret}});
        // checkBeta adds --beta after the common arguments.
        EXPECT_EQ(arguments, beta ? common + QStringList{"--beta"} : common);
        // The secret reaches the updater on its command line yet must appear in neither the log
        // nor the error output.
        EXPECT_FALSE(copy.log().contains(secret.toLatin1()));
        EXPECT_FALSE(copy.standardError().contains(secret.toLatin1()));
    }
}

TEST_F(UpdaterRuns, NothingStartsWhenTurnedOffOrAbsent) {
    ProgramCopy turnedOff("updater-off", sockets);
    installUpdater(turnedOff);
    // The updater is installed but turned off, so no argument file may appear.
    startAndReadArguments(turnedOff, QJsonObject{{"checkUpdate", false}});
    EXPECT_FALSE(QFile::exists(argumentsFile));
    EXPECT_EQ(turnedOff.exitCode(), 0);

    ProgramCopy absent("updater-absent", sockets);
    // No updater is installed here; a check that is turned on must not keep the program from
    // ending cleanly.
    startAndReadArguments(absent, QJsonObject{{"checkUpdate", true}});
    EXPECT_EQ(absent.exitCode(), 0);
    EXPECT_TRUE(absent.log().endsWith(kEnded + "\n"));
}

}  // namespace
}  // namespace tavrisk::test
