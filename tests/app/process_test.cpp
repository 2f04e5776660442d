// The built program as a user or a driving script meets it: run modes, the
// command-line parser's own reports, and stop requests between processes.
#include "ProgramRuns.h"
#include "base/GbkText.h"
#include "SmallDisk.h"
#include "PaintedWindows.h"
#include "RecordedPicture.h"

#include "Instrumented.h"

#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrisk::test {
namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// runProgram in another working directory (sha256sum -c reads names
// relative to it).
int runProgramIn(const QString& dir, const QString& program, const QStringList& args, QByteArray* out) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    const int code = runProgram(program, args, out, out);
    QDir::setCurrent(previous);
    return code;
}

TEST_F(ProgramRuns, HelpListsEveryOptionWithItsValueName) {
    ProgramCopy program("help", sockets);
    QByteArray out;
    ASSERT_EQ(program.run({"-h"}, &out), 0);
    const QString help = QString::fromUtf8(out).simplified();  // long texts are wrapped
    const char* const expected[] = {
        "filePath <output.mkv>", "output file path", "screenIndex <0>", "which monitor to recored",
        "allScreen <0>", "to recored all monitors", "videoFrameRate <15>", "videoQuality <20>",
        "video quality,range [1,100]", "audioDev <声卡(电脑播放的声音)>", "which aduio dev to record",
        "showTask <true>", "whether to recored task colunm", "watermarkType <1:text; 2: picture>",
        "watermark <hello world>", "add watermark to output video", "maxSingleFileSize <1024>",
        "max single file size, range [1,102400]MB", "maxSingleFileTime <12>",
        "max single file duration, range [1,720]小时", "instanceId <Tavrisk>",
        "program instance id, used for stop", "specify instance id to stop recored", "cmdMode"};
    for (const char* text : expected)
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

TEST_F(ProgramRuns, ParserRejectsBadOptionsBeforeAnyWindow) {
    struct Case { QStringList arguments; const char* message; };
    const Case cases[] = {
        {{"-bogus"}, "Unknown option 'bogus'"},
        {{"--filePath"}, "Missing value after '--filePath'"},
        {{"-videoQuality"}, "Missing value after '-videoQuality'"},
        {{"-cmdMode", "-x"}, "Unknown option 'x'"},
        {{"--x"}, "Unknown option 'x'"},
    };
    ProgramCopy program("bad-options", sockets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QByteArray err;
        const int code = program.run(c.arguments, nullptr, &err);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1);  // ended by itself
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
}

TEST_F(ProgramRuns, StopRequestEndsCommandLineInstance) {
    ProgramCopy recorder("recorder", sockets);
    ProgramCopy stopper("stopper", sockets);
    recorder.start(recording("job7") + QStringList{"-videoQuality", "80"});
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("job7")));
    EXPECT_TRUE(recorder.log().contains(gbk("程序所在路径: ") + recorder.directory().toUtf8() + "\n"));
    EXPECT_TRUE(recorder.log().contains(kStarted));

    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "job7"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.exitCode(), 0);
    const QByteArray log = recorder.log();
    EXPECT_EQ(log.count(kStopRequest), 1);
    EXPECT_TRUE(log.endsWith(kEnded + "\n"));
    // A command-line run never writes the stored settings.
    EXPECT_FALSE(QFile::exists(recorder.dataDirectory() + "SRConfig.json"));
    // The socket and its lock went with it.
    EXPECT_EQ(QDir(sockets + "/tavrisk").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{});
}

TEST_F(ProgramRuns, StopForAnotherIdLeavesTheInstanceRunning) {
    ProgramCopy recorder("recorder-other", sockets);
    ProgramCopy stopper("stopper-other", sockets);
    recorder.start(recording("jobA", "--"));
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("jobA")));
    EXPECT_EQ(stopper.run({"--stop", "--instanceId", "jobB"}), 0);
    EXPECT_EQ(stopper.run({"-stop"}), 0);
    EXPECT_FALSE(recorder.waitForExit(1500));
    EXPECT_FALSE(recorder.log().contains(kStopRequest));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "jobA"}), 0);
    EXPECT_TRUE(recorder.waitForExit(15000));
}

TEST_F(ProgramRuns, GuiInstanceIgnoresStopRequests) {
    ProgramCopy gui("gui", sockets);
    ProgramCopy stopper("stopper-gui", sockets);
    gui.start({});
    ASSERT_TRUE(gui.waitForLog(kStarted));
    QThread::msleep(300);  // let the window finish setting up
    // A GUI instance never listens under an id (nor, with no desktop to
    // share a bar on, for a second launch).
    EXPECT_FALSE(QFileInfo::exists(sockets + "/tavrisk"));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", ""}), 0);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "Tavrisk"}), 0);
    EXPECT_FALSE(gui.waitForExit(1500));
    EXPECT_FALSE(gui.log().contains(kStopRequest));
}

TEST_F(ProgramRuns, StopWithoutAnyServerExitsAtOnceWithZero) {
    ProgramCopy stopper("stopper-alone", sockets);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "nobody"}), 0);
    EXPECT_EQ(stopper.run({"-stop"}), 0);
    // Stop mode opens no window, so the end marker is never written.
    EXPECT_FALSE(stopper.log().contains(kEnded));
}

// From a terminal or service without any display: help and stop still work.
TEST_F(ProgramRuns, HelpAndStopNeedNoDisplay) {
    ProgramCopy program("headless", sockets);
    program.setHeadless(true);
    QByteArray out;
    EXPECT_EQ(program.run({"-h"}, &out), 0);
    EXPECT_TRUE(out.contains("instanceId")) << out.toStdString();
    EXPECT_EQ(program.run({"-stop", "-instanceId", "nobody"}), 0);
}

// A socket file whose process is gone, as a crash leaves it.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(bytes.size()), sizeof(address.sun_path));
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);  // the file stays, nothing answers
}

TEST_F(ProgramRuns, StaleSocketFileDoesNotBlockANewInstance) {
    QDir().mkpath(sockets + "/tavrisk");
    QFile::setPermissions(sockets + "/tavrisk", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    leaveStaleSocket(instanceSocket(sockets, "crashed"));
    ASSERT_TRUE(QFileInfo::exists(instanceSocket(sockets, "crashed")));
    ProgramCopy recorder("recorder-stale", sockets);
    ProgramCopy stopper("stopper-stale", sockets);
    recorder.start(recording("crashed"));
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("crashed")));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "crashed"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.log().count(kStopRequest), 1);
}

TEST_F(ProgramRuns, NameOfAKilledInstanceCanBeTakenAgain) {
    ProgramCopy killed("recorder-killed", sockets);
    ProgramCopy next("recorder-next", sockets);
    ProgramCopy stopper("stopper-killed", sockets);
    killed.start(recording("reused"));
    ASSERT_TRUE(killed.waitForLog(commandLineLine("reused")));
    killed.kill();  // SIGKILL: socket and lock files stay behind
    ASSERT_TRUE(QFileInfo::exists(instanceSocket(sockets, "reused")));
    next.start(recording("reused"));
    ASSERT_TRUE(next.waitForLog(commandLineLine("reused")));
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "reused"}), 0);
    ASSERT_TRUE(next.waitForExit(15000));
    EXPECT_EQ(next.log().count(kStopRequest), 1);
}

TEST_F(ProgramRuns, SecondInstanceUnderALiveIdRefusesToStart) {
    ProgramCopy first("recorder-first", sockets);
    ProgramCopy second("recorder-second", sockets);
    ProgramCopy stopper("stopper-twice", sockets);
    first.start(recording("shared"));
    ASSERT_TRUE(first.waitForLog(commandLineLine("shared")));
    QByteArray err;
    EXPECT_EQ(second.run({"-filePath", videos + "/second.mkv", "-instanceId", "shared"}, nullptr, &err), 2);
    EXPECT_TRUE(err.contains("instance id \"shared\" is in use")) << err.toStdString();
    EXPECT_FALSE(second.log().contains(gbk("-----开始录制-----")));
    EXPECT_TRUE(QDir(videos).entryList({"second*"}, QDir::Files).isEmpty());
    // Starting the second one must not have been taken as a stop request.
    EXPECT_FALSE(first.waitForExit(500));
    EXPECT_FALSE(first.log().contains(kStopRequest));

    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "shared"}), 0);
    EXPECT_TRUE(first.waitForExit(15000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramRuns, UnwritableDataDirectoryRunsWithoutALog) {
    ProgramCopy recorder("recorder-nolog", sockets);
    QFile blocker(recorder.directory() + "/configure");  // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProgramCopy stopper("stopper-nolog", sockets);
    recorder.start(recording("quiet"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(instanceSocket(sockets, "quiet")); }, 15000));
    EXPECT_TRUE(recorder.isRunning());
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "quiet"}), 0);
    ASSERT_TRUE(recorder.waitForExit(15000));
    EXPECT_EQ(recorder.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(recorder.directory() + "/configure").isFile());
}

// Everything a command-line run names is created new: what already has a
// name (a video, a planted link, another instance's file) is never written,
// and a path is only ever a file name, never a URL or a pattern.
TEST_F(ProgramRuns, OutputNamesAreCreatedNewAndNeverReadAsUrls) {
    struct Case {
        const char* name;
        QString filePath;                  // given to -filePath
        QStringList extra;                 // further options
        std::function<void(const QString& dir)> plant;
        int expectedExit;
        const char* stderrText;            // must appear on standard error (or empty)
    };
    const QString folder = videos + "/2024-01-01_12-00-00-000";  // looks like a time stamp
    QDir().mkpath(folder);
    const QString victim = videos + "/victim.txt";
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeFile(victim, "keep me");
    const Case cases[] = {
        // Splits at 0.9 MB, fast with a busy picture at the top quality, past
        // a planted rec_1.mkv.
        {"split-past-planted", videos + "/split/rec.mkv",
         {"-maxSingleFileSize", "1", "-videoQuality", "100", "-videoFrameRate", "30"},
         [&](const QString& dir) { QDir().mkpath(dir); writeFile(dir + "/rec_1.mkv", "planted"); }, 0, ""},
        // The report's and the manifest's names are links to someone else's file.
        {"report-link", videos + "/link/rec.mkv", {},
         [&](const QString& dir) {
             QDir().mkpath(dir);
             QFile::link(victim, dir + "/rec.mkv.log.txt");
             QFile::link(victim, dir + "/rec.mkv.sha256");
         }, 1, "rec.mkv.log.txt"},
        {"pipe-url", "pipe:1.mkv", {}, nullptr, 0, ""},
        {"dated-folder", folder + "/rec.mkv", {}, nullptr, 0, ""},
    };
    display_->startMovingContent(640, 480, 30);  // bytes for the split
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QFileInfo(c.filePath).absolutePath();
        if (c.plant) c.plant(dir);
        ProgramCopy recorder(QString("names-") + c.name, sockets);
        ProgramCopy stopper(QString("names-stop-") + c.name, sockets);
        // A relative name counts from where the caller stands: here, a
        // folder of the test's own.
        const QString callerDir = makeScratchDir(QString("names-caller-") + c.name);
        const QString testDir = QDir::currentPath();
        QDir::setCurrent(callerDir);
        recorder.start(QStringList{"-filePath", c.filePath, "-instanceId", c.name} + c.extra);
        QDir::setCurrent(testDir);
        ASSERT_TRUE(recorder.waitForLog(commandLineLine(c.name)));
        if (c.extra.isEmpty())
            QThread::msleep(2500);
        else  // one split: the first file, the planted one and the next
            EXPECT_TRUE(waitUntil([&] { return QDir(dir).entryList({"rec*.mkv"}, QDir::Files).size() >= 3; }, 90000));
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", c.name}), 0);
        ASSERT_TRUE(recorder.waitForExit(30000));
        EXPECT_EQ(recorder.exitCode(), c.expectedExit);
        EXPECT_EQ(readFile(victim), QByteArray("keep me"));
        if (c.plant && QString(c.name) == "split-past-planted") {
            EXPECT_EQ(readFile(dir + "/rec_1.mkv"), QByteArray("planted"));
            const QStringList videosMade = QDir(dir).entryList({"rec*.mkv"}, QDir::Files);
            EXPECT_GE(videosMade.size(), 3) << videosMade.join(' ').toStdString();
            QByteArray checked;
            EXPECT_EQ(runProgramIn(dir, "sha256sum", {"-c", QDir(dir).entryList({"*.sha256"}).value(0)}, &checked), 0)
                << checked.toStdString();
            EXPECT_FALSE(checked.contains("rec_1.mkv: ")) << "the planted file is not ours";
            // (A file cut before its first frame holds no video; the last one has some.)
            EXPECT_TRUE(probeMedia(dir + "/" + videosMade.last()).ok) << videosMade.last().toStdString();
        }
        if (QString(c.name) == "report-link") {
            EXPECT_TRUE(QFileInfo(dir + "/rec.mkv.log.txt").isSymLink());
            EXPECT_TRUE(probeMedia(dir + "/rec.mkv").ok);
        }
        if (QString(c.name) == "pipe-url") {
            EXPECT_FALSE(recorder.standardOutput().contains("matroska")) << "video went to standard output";
            EXPECT_TRUE(probeMedia(callerDir + "/pipe:1.mkv").ok);
        }
        if (QString(c.name) == "dated-folder") {
            EXPECT_TRUE(probeMedia(folder + "/rec.mkv").ok);
            EXPECT_TRUE(QFileInfo::exists(folder + "/rec.mkv.log.txt"));
        }
        if (*c.stderrText)
            EXPECT_TRUE(recorder.standardError().contains(c.stderrText)) << recorder.standardError().toStdString();
        EXPECT_TRUE(QDir(dir).entryList({".*part*"}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QDir(callerDir).entryList({".*part*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Two instances given the same path write two files, each whole.
TEST_F(ProgramRuns, InstancesOnOnePathWriteFilesOfTheirOwn) {
    const QString path = videos + "/same.mkv";
    ProgramCopy first("same-first", sockets);
    ProgramCopy second("same-second", sockets);
    ProgramCopy stopper("same-stop", sockets);
    first.start({"-filePath", path, "-instanceId", "sameA"});
    second.start({"-filePath", path, "-instanceId", "sameB"});
    ASSERT_TRUE(first.waitForLog(commandLineLine("sameA")));
    ASSERT_TRUE(second.waitForLog(commandLineLine("sameB")));
    QThread::msleep(2500);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "sameA"}), 0);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "sameB"}), 0);
    ASSERT_TRUE(first.waitForExit(30000));
    ASSERT_TRUE(second.waitForExit(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    const QStringList made = QDir(videos).entryList({"same*.mkv"}, QDir::Files);
    ASSERT_EQ(made.size(), 2) << made.join(' ').toStdString();
    for (const QString& v : made) {
        EXPECT_TRUE(probeMedia(videos + "/" + v).ok) << v.toStdString();
        QByteArray checked;
        EXPECT_EQ(runProgramIn(videos, "sha256sum", {"-c", v + ".sha256"}, &checked), 0) << checked.toStdString();
    }
}

// A command-line run whose output is lost or cannot be written ends by
// itself, says on standard error which file could not be finished, and exits
// with a failure status; a full disk gets one new file, not one every few
// seconds.
TEST_F(ProgramRuns, LostOutputEndsTheRunWithAFailureStatus) {
    struct Case {
        const char* name;
        int diskMegabytes;
        bool removeFolder;
    };
    const Case cases[] = {{"folder-removed", 0, true}, {"disk-full", 1, false}};
    display_->startMovingContent(640, 360, 30);  // enough bytes to fill a small disk soon
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = videos + "/" + c.name;
        std::unique_ptr<SmallDisk> disk;
        if (c.diskMegabytes) {
            disk = std::make_unique<SmallDisk>(dir, c.diskMegabytes);
            if (!disk->mounted()) {
                std::printf("skipped %s: mounting a tmpfs needs root\n", c.name);
                continue;
            }
        }
        QDir().mkpath(dir);
        ProgramCopy recorder(QString("lost-") + c.name, sockets);
        recorder.start({"-filePath", dir + "/rec.mkv", "-instanceId", c.name});
        ASSERT_TRUE(recorder.waitForLog(commandLineLine(c.name)));
        int mostFiles = 0;
        auto countFiles = [&] {
            mostFiles = std::max(mostFiles, int(QDir(dir).entryList({"rec*.mkv"}, QDir::Files).size()));
        };
        if (c.removeFolder) {
            QThread::msleep(2000);
            ASSERT_TRUE(QDir(dir).removeRecursively());
        }
        const bool ended = waitUntil([&] { countFiles(); return recorder.waitForExit(200); }, 90000);
        ASSERT_TRUE(ended) << "the run went on without its output";
        EXPECT_EQ(recorder.exitCode(), 1);
        const QByteArray err = recorder.standardError();
        EXPECT_TRUE(err.contains(QString(dir + "/rec").toUtf8())) << err.toStdString();
        EXPECT_LE(mostFiles, 2);
        if (c.removeFolder) {
            EXPECT_FALSE(QFileInfo::exists(dir)) << "something made the removed folder again";
            continue;
        }
        EXPECT_TRUE(probeMedia(dir + "/rec.mkv").ok);
        // Reports are whole or absent: no empty report, no temporary file.
        for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_FALSE(f.contains(".part")) << f.toStdString();
            EXPECT_GT(QFileInfo(dir + "/" + f).size(), 0) << f.toStdString();
        }
    }
}

// What a user, a script or a broken machine may hand the program instead of
// what it expects; the run must go on (or end) as the user would want.
class HostileInputs : public ProgramRuns {
protected:
    // Records for `seconds` after the recording began, then asks it to stop.
    void recordFor(ProgramCopy& recorder, const QString& id, const QStringList& arguments, int seconds) {
        recorder.start(arguments + QStringList{"-instanceId", id});
        ASSERT_TRUE(recorder.waitForLog(commandLineLine(id), 20000)) << "the start was held up";
        QThread::sleep(unsigned(seconds));
        ProgramCopy stopper("stopper-" + id, sockets);
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
        ASSERT_TRUE(recorder.waitForExit(30000));
    }
    // The video plays for about as long as it was recorded, and its report
    // lies beside it.
    static void expectFinished(const QString& video, double atLeastSeconds) {
        const MediaInfo info = probeMedia(video);
        ASSERT_TRUE(info.ok) << video.toStdString();
        EXPECT_EQ(info.videoCodec, "h264");
        EXPECT_GE(info.durationSec, atLeastSeconds / test::kSlowdown);
        EXPECT_TRUE(QFileInfo(video + ".log.txt").isFile()) << "no report";
    }
};

TEST_F(HostileInputs, SettingsFileThatIsNoFileNeitherBlocksNorStops) {
    const std::pair<const char*, std::function<bool(const QString&)>> cases[] = {
        {"fifo", [](const QString& path) { return mkfifo(QFile::encodeName(path), 0600) == 0; }},
        {"endless device", [](const QString& path) { return QFile::link("/dev/zero", path); }},
    };
    int serial = 0;
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const QString id = "config" + QString::number(++serial);
        ProgramCopy recorder("recorder-" + id, sockets);
        ASSERT_TRUE(QDir().mkpath(recorder.dataDirectory()));
        ASSERT_TRUE(make(recorder.dataDirectory() + "SRConfig.json"));
        recordFor(recorder, id, {"-filePath", videos + "/" + id + ".mkv"}, 2);
        EXPECT_EQ(recorder.exitCode(), 0);
        EXPECT_EQ(recorder.log().count(gbk("config文件读取失败")), 1);
        expectFinished(videos + "/" + id + ".mkv", 1.0);
    }
}

TEST_F(HostileInputs, WatermarksOfEveryNameAndSizeRecord) {
    constexpr unsigned kGround = 0x305070;
    PaintedWindows screen(display_->name());
    screen.paintBackground(kGround);
    const QString pictures = makeScratchDir("pictures");
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    for (const QString name : {"a%d.png", "50% %{pts}.png"})
        ASSERT_TRUE(picture.save(pictures + "/" + name, "PNG"));
    struct Case {
        const char* id;
        QStringList arguments;
        QByteArray settings;  // SRConfig.json, when the case needs one
        QByteArray logged;    // a line the run must have logged
        bool text;
    };
    const Case cases[] = {
        {"pattern", {"-watermarkType", "2", "-watermark", pictures + "/a%d.png"}, {}, QByteArray("水印: "), false},
        {"percent", {"-watermarkType", "2", "-watermark", pictures + "/50% %{pts}.png"}, {}, QByteArray("水印: "),
         false},
        {"longtext", {"-watermarkType", "1"},
         "{\"textWaterMark\": \"" + QByteArray(50 * 1024 * 1024, 'w') + "\"}", gbk("水印文字过长"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ProgramCopy recorder(QString("recorder-") + c.id, sockets);
        if (!c.settings.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(recorder.dataDirectory()));
            QFile settings(recorder.dataDirectory() + "SRConfig.json");
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(c.settings);
        }
        const QString video = videos + "/" + c.id + ".mp4";
        recordFor(recorder, c.id, QStringList{"-filePath", video} + c.arguments, 2);
        EXPECT_EQ(recorder.exitCode(), 0);
        const QByteArray log = recorder.log();
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_FALSE(log.contains(gbk("添加水印失败")));
        EXPECT_LT(log.size(), 1024 * 1024) << "the text went into the log whole";
        expectFinished(video, 1.0);

        // Where the mark shows in the picture: the picture's right edge 60 px
        // from the right, its top 60 px down; a text far wider than the
        // picture from the left edge, its top 100 px above the bottom.
        const RgbFrame frame = decodedFrame(video, 0.5);
        ASSERT_GE(frame.width, 600);
        const QRect pictureAt(frame.width - 60 - 40, 60, 40, 20);
        const QRect textLine(0, frame.height - 104, frame.width, 44);
        std::vector<ColourLayer> layers;
        if (!c.text)
            layers.push_back({pictureAt, 0xffff00});
        const QRect pointer(300, 220, 40, 40);  // the pointer waits mid-screen
        const PictureComparison seen =
            comparePicture(frame, kGround, layers, c.text ? textLine : QRect(), pointer);
        EXPECT_EQ(seen.wrong, 0) << seen.describe();
        if (c.text)
            EXPECT_GT(seen.marked, 1000) << "no text along the line; " << seen.describe();
    }
}

TEST_F(HostileInputs, SoundServerDyingKeepsThePicturesAndTheLogShort) {
    SoundServer sound;
    sound.startTone();
    ProgramCopy recorder("recorder-sound", sockets);
    recorder.setVariable("PULSE_SERVER", sound.serverString());
    const QString video = videos + "/sound.mkv";
    recorder.start({"-filePath", video, "-instanceId", "sound", "-videoFrameRate", "10", "-audioDev",
                    QString::fromUtf8("声卡(电脑播放的声音)")});
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("sound"), 20000));
    QThread::sleep(3);
    sound.crash();
    QThread::sleep(8);  // less than the watchdog's 20 s
    ProgramCopy stopper("stopper-sound", sockets);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "sound"}), 0);
    ASSERT_TRUE(recorder.waitForExit(30000));
    // The pictures after the server died are in the file too.
    expectFinished(video, 9.0);
    EXPECT_EQ(probeMedia(video).audioCodec, "aac");
    const QByteArray log = recorder.log();
    EXPECT_LT(log.count("read audio stream failed"), 10) << "repeats were written one by one";
    // The line ends with FFmpeg's reason, then the count of repeats.
    EXPECT_TRUE(QString::fromUtf8(log).contains(QRegularExpression("read audio stream failed: [^\\n]+ \\(repeated ")));
}

// A screen that cannot be read is explained in this system's terms: which
// display, and what to check.
TEST_F(HostileInputs, UnreachableScreenIsExplainedWithTheDisplayItNames) {
    ProgramCopy recorder("recorder-nodisplay", sockets);
    recorder.setVariable("DISPLAY", ":9999");  // no server there
    const QString video = videos + "/nodisplay.mkv";
    recorder.start({"-filePath", video, "-instanceId", "nodisplay"});
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_EQ(recorder.exitCode(), 1);
    const QString err = QString::fromUtf8(recorder.standardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8("无法读取屏幕: 无法读取 X 显示 :9999 的画面"))) << err.toStdString();
    EXPECT_TRUE(err.contains("DISPLAY")) << err.toStdString();
    const QString log = tavrisk::fromGbk(recorder.log());
    EXPECT_TRUE(log.contains(QString::fromUtf8("屏幕输入无法打开: x11grab :9999"))) << log.toStdString();
    for (const char* windowsName : {"管理员", "注册", "UScreenCapture", "dshow", "regsvr32", "gdigrab"}) {
        EXPECT_FALSE(err.contains(QString::fromUtf8(windowsName))) << windowsName;
        EXPECT_FALSE(log.contains(QString::fromUtf8(windowsName))) << windowsName;
    }
    EXPECT_FALSE(QFileInfo::exists(video));
}

// On a headless machine the null sink renders in blocks of up to two seconds,
// so the first sound comes late: the recording still starts when asked, and
// its file is as long as one without sound.
TEST_F(HostileInputs, SoundThatComesLateDoesNotShortenTheRecording) {
    SoundServer sound(false);
    double seconds[2] = {0, 0};
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "without sound");
        const QString id = withSound ? "late-sound" : "no-sound";
        ProgramCopy recorder(id, sockets);
        recorder.setVariable("PULSE_SERVER", sound.serverString());
        const QString video = videos + "/" + id + ".mkv";
        QStringList arguments{"-filePath", video, "-videoFrameRate", "10"};
        if (withSound)
            arguments << "-audioDev" << QString::fromUtf8("声卡(电脑播放的声音)");
        recordFor(recorder, id, arguments, 4);
        const MediaInfo info = probeMedia(video);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.audioCodec, withSound ? "aac" : "");
        seconds[withSound] = info.durationSec;
    }
    EXPECT_GT(seconds[true], seconds[false] - 0.5 * kSlowdown)
        << "with sound " << seconds[true] << " s, without " << seconds[false] << " s";
}

// A suspended sink keeps its monitor open and sends nothing: the run records
// pictures without sound, says so, and ends when asked, however it is asked.
TEST_F(HostileInputs, SuspendedSoundSourceRecordsPicturesAndObeysStopAndSignal) {
    SoundServer sound(false);
    sound.setSourceSuspended(sound.monitorSource(), true);
    for (const char* how : {"stop", "signal"}) {
        SCOPED_TRACE(how);
        const QString id = QString("suspended-") + how;
        ProgramCopy recorder(id, sockets);
        recorder.setVariable("PULSE_SERVER", sound.serverString());
        const QString video = videos + "/" + id + ".mkv";
        QElapsedTimer sinceStart;
        sinceStart.start();
        recorder.start({"-filePath", video, "-instanceId", id, "-audioDev", QString::fromUtf8("声卡(电脑播放的声音)")});
        ASSERT_TRUE(recorder.waitForLog(gbk("音频设备无效"), 20000)) << "the start was held up";
        EXPECT_LT(sinceStart.elapsed(), 10000 * kSlowdown);
        QThread::sleep(3);
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        if (QByteArray(how) == "stop") {
            ProgramCopy stopper("stopper-" + id, sockets);
            EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
        } else {
            recorder.signal(SIGTERM);
        }
        ASSERT_TRUE(recorder.waitForExit(30000));
        EXPECT_LT(sinceAsked.elapsed(), 5000 * kSlowdown) << "the end was held up";
        // The sound that was asked for is not in the file: the caller and
        // the report are told, and the run does not count as a success.
        EXPECT_EQ(recorder.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(recorder.standardError())
                        .contains(QString::fromUtf8("音频设备无效，当前录制的视频将不会录制声音。")));
        EXPECT_TRUE(readAll(video + ".log.txt").contains("警告: 请求录制的声音设备“声卡(电脑播放的声音)”无效，视频中没有声音"))
            << readAll(video + ".log.txt").toStdString();
        expectFinished(video, 2.0);
        EXPECT_EQ(probeMedia(video).audioCodec, "") << "sound from a source that sent none";
    }
}

TEST_F(HostileInputs, DisplayDyingFinishesTheFileAndFailsTheRun) {
    XDisplay desktop(640, 480);
    ProgramCopy recorder("recorder-desktop", sockets);
    recorder.setDesktop(desktop.name());
    const QString video = videos + "/desktop.mp4";  // unplayable without its end
    recorder.start({"-filePath", video, "-instanceId", "desktop"});
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("desktop"), 20000));
    QThread::sleep(3);
    desktop.crash();
    ASSERT_TRUE(recorder.waitForExit(30000));
    EXPECT_EQ(recorder.exitCode(), 1);
    expectFinished(video, 2.0);
}

}  // namespace
}  // namespace tavrisk::test
