// Recording a Wayland desktop through the screen-cast portal, with the built
// program as a process on a headless sway and on a headless GNOME: the
// picture, the user's consent and its restore token, a still screen, and a
// portal backend that dies.
#include "ProgramRuns.h"
#include "RecordedPicture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <iostream>
#include <numeric>

namespace tavrisk::test {
namespace {

double meanOf(const QByteArray& grey) {
    const long sum = std::accumulate(grey.begin(), grey.end(), 0L,
                                     [](long total, char byte) { return total + static_cast<unsigned char>(byte); });
    return grey.isEmpty() ? 0.0 : double(sum) / grey.size();
}

int differingBytes(const QByteArray& a, const QByteArray& b) {
    int count = 0;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        count += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))) > 16;
    return count;
}

struct ColourSpread {
    int pixels = 0;
    double meanX = 0;
};

// How many pixels show the colour (each channel within the encoder's
// blurring of it), and where they lie across the picture on average.
ColourSpread spreadOf(const RgbFrame& frame, unsigned rgb) {
    ColourSpread spread;
    double sumX = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const unsigned pixel = frame.pixel(x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int((pixel >> shift) & 0xff) - int((rgb >> shift) & 0xff)) < 48;
            if (near) {
                ++spread.pixels;
                sumX += x;
            }
        }
    spread.meanX = spread.pixels ? sumX / spread.pixels : -1;
    return spread;
}

QString storedToken(const ProgramCopy& program) {
    QFile config(program.dataDirectory() + "SRConfig.json");
    if (!config.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(config.readAll()).object().value("screenCastToken").toString();
}

void writeToken(const ProgramCopy& program, const QString& token) {
    ASSERT_TRUE(QDir().mkpath(program.dataDirectory()));
    QFile settings(program.dataDirectory() + "SRConfig.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("{\"screenCastToken\": \"" + token.toUtf8() + "\"}");
}

// Scratch folders, program copies on a desktop, and a recording run.
class WaylandRecordingBase : public ::testing::Test {
protected:
    void SetUp() override {
        sockets = makeScratchDir("sockets");
        videos = makeScratchDir("videos");
    }
    std::unique_ptr<ProgramCopy> program(const QString& label, const WaylandDesktop& desktop) const {
        auto copy = std::make_unique<ProgramCopy>(label, sockets);
        copy->setWaylandSession(desktop.environment());
        return copy;
    }
    // Records for `seconds` after the recording has started, then stops.
    void record(ProgramCopy& recorder, const QString& id, const QStringList& extra, int seconds) {
        recorder.start(QStringList{"-filePath", videos + "/" + id + ".mkv", "-instanceId", id} + extra);
        ASSERT_TRUE(recorder.waitForLog(commandLineLine(id), 30000)) << recorder.standardError().toStdString();
        ASSERT_TRUE(recorder.waitForLog(gbk("录屏的宽: "), 30000)) << recorder.standardError().toStdString();
        QThread::sleep(seconds);
        ProgramCopy stopper("stopper-" + id, sockets);
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
        ASSERT_TRUE(recorder.waitForExit(60000)) << "the recording did not end";
    }
    QString sockets;
    QString videos;
};

// Cases that only sway's desktop can set up: two outputs, a chooser that
// picks one of them.
using WaylandRecording = WaylandRecordingBase;

struct DesktopCase {
    const char* name;
    WaylandDesktop::Kind kind;
};

const DesktopCase kDesktops[] = {
    {"Sway", WaylandDesktop::Kind::Sway},
    {"Gnome", WaylandDesktop::Kind::Gnome},
};

// Cases every desktop's portal must pass, each on sway's and on GNOME's.
class WaylandRecordingOn : public WaylandRecordingBase, public ::testing::WithParamInterface<DesktopCase> {
protected:
    void SetUp() override {
        const QString missing = WaylandDesktop::missing(GetParam().kind);
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        WaylandRecordingBase::SetUp();
    }
    static void TearDownTestSuite() { desktops_.clear(); }
    // One desktop of the case's kind with the moving picture, for the whole
    // suite.
    WaylandDesktop& shared() {
        auto& desktop = desktops_[GetParam().kind];
        if (!desktop) {
            desktop = std::make_unique<WaylandDesktop>(GetParam().kind, 1280, 720);
            desktop->startMovingContent();
            std::cout << GetParam().name << " desktop ready in " << desktop->startupMs() << " ms" << std::endl;
        }
        return *desktop;
    }
    // Lets the program record without asking anybody where the desktop can
    // hold a grant ahead (GNOME's permission store, with the same token in
    // the program's settings); returns how often its first run will ask.
    int grantAhead(const ProgramCopy& recorder, WaylandDesktop& desktop) const {
        if (desktop.kind() != WaylandDesktop::Kind::Gnome)
            return 1;
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        desktop.grantInAdvance(token);
        writeToken(recorder, token);
        return 0;
    }
    static inline std::map<WaylandDesktop::Kind, std::unique_ptr<WaylandDesktop>> desktops_;
};

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandRecordingOn, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

// The moving picture at the frame rate with the tone, as the portal casts it:
// testsrc2's colour bars in the picture, changing from frame to frame, and a
// report that names the file with its hash and warns of nothing.
TEST_P(WaylandRecordingOn, MovingContentIsRecordedAtTheFrameRateWithSound) {
    WaylandDesktop& desktop = shared();
    SoundServer sound;
    sound.startTone();
    auto recorder = program("recorder-moving", desktop);
    const int asks = grantAhead(*recorder, desktop);
    const int asked = desktop.chooserCalls();
    recorder->setVariable("PULSE_SERVER", sound.serverString());
    record(*recorder, "moving", {"-videoFrameRate", "15", "-audioDev", QString::fromUtf8("声卡(电脑播放的声音)")}, 6);
    EXPECT_EQ(recorder->exitCode(), 0) << recorder->standardError().toStdString();
    EXPECT_EQ(desktop.chooserCalls(), asked + asks);
    const QString video = videos + "/moving.mkv";
    const MediaInfo info = probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 720);
    EXPECT_NEAR(info.videoFps, 15.0, 0.5);
    EXPECT_GE(info.durationSec, 5.0);
    // Frames at the frame rate over the whole file.
    EXPECT_GE(double(info.videoFrames), info.durationSec * 15 * 0.85) << info.videoFrames;
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_GT(meanVolumeDb(video), -40.0);

    QFile report(video + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "no report";
    const QString text = QString::fromUtf8(report.readAll());
    QFile recorded(video);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString hash = QCryptographicHash::hash(recorded.readAll(), QCryptographicHash::Sha256).toHex();
    EXPECT_TRUE(text.contains(QFileInfo(video).absoluteFilePath())) << text.toStdString();
    EXPECT_TRUE(text.contains(hash)) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("警告"))) << text.toStdString();

    const QList<QByteArray> frames = greyThumbnails(video, {1.0, 2.0, 3.0, 4.0});
    ASSERT_EQ(frames.size(), 4);
    for (const QByteArray& frame : frames)
        EXPECT_GT(meanOf(frame), 20.0) << "a black picture";
    // The test picture moves: consecutive pictures differ.
    for (int i = 1; i < frames.size(); ++i)
        EXPECT_GT(differingBytes(frames[i - 1], frames[i]), 20) << "frame " << i << " did not change";
    // Its six bars in their own colours and order, each a sixth of the
    // 640x360 window wide: the cast's channels are neither swapped nor lost.
    const RgbFrame picture = decodedFrame(video, 2.0);
    const unsigned bars[] = {0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff};
    double previous = -1;
    for (const unsigned colour : bars) {
        const ColourSpread bar = spreadOf(picture, colour);
        EXPECT_GT(bar.pixels, 640 / 6 * 360 / 2) << std::hex << colour;
        if (previous >= 0) {
            EXPECT_NEAR(bar.meanX - previous, 640.0 / 6, 15) << std::hex << colour;
        }
        previous = bar.meanX;
    }
    const QByteArray log = recorder->log();
    EXPECT_TRUE(log.contains("screen input: ScreenCast portal version ")) << log.toStdString();
    EXPECT_EQ(log.count("screen input: "), 1);
}

TEST_P(WaylandRecordingOn, SecondCommandLineRunReusesTheTokenAndAsksNobody) {
    WaylandDesktop& desktop = shared();
    auto recorder = program("recorder-token", desktop);
    const int asks = grantAhead(*recorder, desktop);
    const int asked = desktop.chooserCalls();
    record(*recorder, "first", {"-videoFrameRate", "10"}, 2);
    EXPECT_EQ(desktop.chooserCalls(), asked + asks);
    const QString token = storedToken(*recorder);
    EXPECT_FALSE(token.isEmpty()) << "no token kept";

    record(*recorder, "second", {"-videoFrameRate", "10"}, 2);
    EXPECT_EQ(desktop.chooserCalls(), asked + asks) << "the second run asked again";
    EXPECT_TRUE(probeMedia(videos + "/second.mkv").ok);
    const QList<QByteArray> frames = greyThumbnails(videos + "/second.mkv", {1.0});
    ASSERT_EQ(frames.size(), 1);
    EXPECT_GT(meanOf(frames[0]), 20.0) << "a black picture";
    // The token the second session handed out is kept for the third.
    EXPECT_FALSE(storedToken(*recorder).isEmpty());
}

// A stored token the portal will not take, or no longer knows, must not fail
// this run or the next: the user is asked again and the new token is kept.
TEST_P(WaylandRecordingOn, StoredTokenThePortalRefusesOrForgotIsReplaced) {
    WaylandDesktop& desktop = shared();
    struct Case {
        const char* id;
        const char* token;
        bool refused;  // the portal rejects it outright (not a UUID)
    };
    const Case cases[] = {
        {"garbage", "not a token at all", true},
        {"unknown", "0b1d5a8e-3f0c-4d2a-9a57-6c1c7e0b9f11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto recorder = program(QString("recorder-") + c.id, desktop);
        writeToken(*recorder, c.token);
        const int asked = desktop.chooserCalls();
        record(*recorder, c.id, {"-videoFrameRate", "10"}, 2);
        EXPECT_EQ(recorder->exitCode(), 0) << recorder->standardError().toStdString();
        EXPECT_TRUE(probeMedia(videos + "/" + c.id + ".mkv").ok);
        EXPECT_EQ(desktop.chooserCalls(), asked + 1) << "the user was not asked again";
        const QString kept = storedToken(*recorder);
        EXPECT_FALSE(kept.isEmpty()) << "no new token kept";
        EXPECT_NE(kept, QString(c.token));
        EXPECT_EQ(recorder->log().contains("refused the stored restore token"), c.refused)
            << recorder->log().toStdString();
    }
}

TEST_P(WaylandRecordingOn, RefusedRequestTellsTheUserAndWritesNoFile) {
    WaylandDesktop& desktop = shared();
    desktop.setChooserRefuses(true);
    auto recorder = program("recorder-refused", desktop);
    const int asked = desktop.chooserCalls();
    QByteArray err;
    const int code = recorder->run({"-filePath", videos + "/refused.mkv", "-instanceId", "refused"}, nullptr, &err);
    desktop.setChooserRefuses(false);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "the run did not end";
    // Said in this system's terms: the portal's screen cast, and what to check.
    EXPECT_TRUE(QString::fromUtf8(err).contains(QString::fromUtf8("无法读取屏幕: 无法通过桌面门户")))
        << err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(err).contains(QString::fromUtf8("注册"))) << err.toStdString();
    // One question, not one per screen input tried.
    EXPECT_EQ(desktop.chooserCalls(), asked + 1);
    EXPECT_TRUE(QDir(videos).entryList(QDir::Files).isEmpty()) << "a file was written";
}

// The cast ends mid-recording (the portal's backend dies and the compositor
// ends its cast): the watchdog restarts the inputs into a new file, and the
// kept grant spares the question.
TEST_P(WaylandRecordingOn, DeadPortalBackendRestartsIntoANewFile) {
    WaylandDesktop desktop(GetParam().kind, 1280, 720);
    desktop.startMovingContent();
    auto recorder = program("recorder-backend", desktop);
    grantAhead(*recorder, desktop);
    recorder->start({"-filePath", videos + "/cast.mkv", "-instanceId", "cast", "-videoFrameRate", "10"});
    const QByteArray opened = gbk("录屏的宽: ");
    ASSERT_TRUE(recorder->waitForLog(opened, 30000)) << recorder->standardError().toStdString();
    const int asked = desktop.chooserCalls();
    QThread::sleep(3);
    desktop.crashPortalBackend();
    ASSERT_TRUE(recorder->waitForLog("screen cast stream ended"));
    // Without pictures the encoder idles as well; whichever the watchdog
    // names first, it restarts all three after 20 s.
    ASSERT_TRUE(waitUntil([&] { return recorder->log().count(opened) >= 2; }, 45000)) << "no restart";
    const QByteArray log = recorder->log();
    EXPECT_TRUE(log.contains(gbk("视频捕获线程阻塞")) || log.contains(gbk("编码线程阻塞")));
    // The bus started the backend afresh and the token spared the question.
    EXPECT_EQ(desktop.chooserCalls(), asked);
    QThread::sleep(3);
    ProgramCopy stopper("stopper-backend", sockets);
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "cast"}), 0);
    ASSERT_TRUE(recorder->waitForExit(60000)) << "the recording hung";
    const MediaInfo first = probeMedia(videos + "/cast.mkv");
    const MediaInfo second = probeMedia(videos + "/cast_1.mkv");
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok) << "no new file after the restart";
    EXPECT_GE(second.durationSec, 2.0);
    const QList<QByteArray> frames = greyThumbnails(videos + "/cast_1.mkv", {1.0, 2.0});
    ASSERT_EQ(frames.size(), 2);
    EXPECT_GT(meanOf(frames[0]), 20.0) << "the new file is black";
    EXPECT_GT(differingBytes(frames[0], frames[1]), 20) << "the new file does not move";
}

// Nothing moves on the second screen (the program's bar is on the first):
// the cast sends no pictures, and the file still has every frame.
TEST_F(WaylandRecording, StillScreenStillGivesFramesAtTheFrameRate) {
    WaylandDesktop still(1280, 720, 1280, 720);
    still.setChooserOutput("HEADLESS-2");
    auto recorder = program("recorder-still", still);
    record(*recorder, "still", {"-screenIndex", "1", "-videoFrameRate", "30"}, 4);
    EXPECT_EQ(recorder->exitCode(), 0) << recorder->standardError().toStdString();
    const MediaInfo info = probeMedia(videos + "/still.mkv");
    ASSERT_TRUE(info.ok);
    EXPECT_GE(info.durationSec, 3.5);
    EXPECT_NEAR(info.videoFps, 30.0, 1.0);
    EXPECT_GE(double(info.videoFrames), info.durationSec * 30 * 0.85) << info.videoFrames;
}

// The mean colour of a corner of the frame at one second, as R, G, B.
QList<int> cornerColour(const QString& video) {
    QByteArray rgb;
    runProgram("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-ss", "1", "-i", video, "-frames:v", "1",
                          "-vf", "crop=64:36:0:0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
               &rgb);
    QList<int> sums{0, 0, 0};
    for (int i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sums[c] += static_cast<unsigned char>(rgb[i + c]);
    const int pixels = std::max(1, int(rgb.size() / 3));
    return {sums[0] / pixels, sums[1] / pixels, sums[2] / pixels};
}

// The index the program gives the screen at `place`, from the screen list
// its run log begins with (primary first, then in the order the compositor
// announced them, which differs between compositor versions); -1 if none.
int screenIndexAt(const QByteArray& log, const QPoint& place) {
    const QByteArray where = QString(" x: %1 y: %2").arg(place.x()).arg(place.y()).toUtf8();
    const QByteArray primary = gbk("主屏幕的宽: ");
    const QByteArray before = gbk("第");
    const QByteArray after = gbk("块屏幕的宽: ");
    for (const QByteArray& line : log.split('\n')) {
        if (!line.trimmed().endsWith(where))
            continue;
        if (line.contains(primary))
            return 0;
        const int end = line.indexOf(after);
        const int start = line.lastIndexOf(before, end);
        if (start >= 0 && end > start)
            return line.mid(start + before.size(), end - start - before.size()).toInt() - 1;
    }
    return -1;
}

// The second screen, the one the user granted: the portal's backend places
// it at the desktop's origin, the toolkit right of the first screen.  The
// watermark lies in the cast's own picture, however far right the screen is.
TEST_F(WaylandRecording, SecondScreenRecordsTheGrantedMonitor) {
    WaylandDesktop desktop(1280, 720, 1280, 720);
    desktop.startMovingContent();
    // A refused run tells which index the program gives the right screen.
    desktop.setChooserRefuses(true);
    auto probe = program("probe-second", desktop);
    probe->run({"-filePath", videos + "/probe.mkv", "-instanceId", "probe"});
    const int index = screenIndexAt(probe->log(), QPoint(1280, 0));
    ASSERT_GE(index, 0) << probe->log().toStdString();
    desktop.setChooserOutput("HEADLESS-2");
    const QString logo = videos + "/logo.png";
    QImage magenta(64, 32, QImage::Format_RGB32);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(logo));
    auto recorder = program("recorder-second", desktop);
    record(*recorder, "second-screen",
           {"-screenIndex", QString::number(index), "-videoFrameRate", "10", "-watermarkType", "2", "-watermark",
            logo},
           3);
    EXPECT_EQ(recorder->exitCode(), 0) << recorder->standardError().toStdString();
    const QByteArray log = recorder->log();
    EXPECT_EQ(screenIndexAt(log, QPoint(1280, 0)), index) << log.toStdString();
    EXPECT_TRUE(log.contains(gbk("录制第") + QByteArray::number(index + 1) + gbk("块屏幕"))) << log.toStdString();
    EXPECT_TRUE(log.contains("this one 1280x720 at 1280,0")) << log.toStdString();
    const QString video = videos + "/second-screen.mkv";
    const MediaInfo info = probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 720);
    // The second screen's yellow, not the first one's blue.
    const QList<int> corner = cornerColour(video);
    EXPECT_GT(corner[0], corner[2] + 60) << corner[0] << "," << corner[1] << "," << corner[2];
    const QList<QByteArray> frames = greyThumbnails(video, {1.0, 2.0});
    ASSERT_EQ(frames.size(), 2);
    EXPECT_GT(differingBytes(frames[0], frames[1]), 20) << "the moving picture is not on it";
    // The picture's right edge 60 px from the screen's, its top 60 px down
    // (looked for in the corner, away from the test picture's own magenta).
    const QRect found = colourBox(decodedFrame(video, 1.0), 0xff00ff, QRect(960, 0, 320, 180));
    EXPECT_LE((found.topLeft() - QPoint(1280 - 60 - 64, 60)).manhattanLength(), 1) << found.x() << "," << found.y();
    EXPECT_LE(std::abs(found.width() - 64) + std::abs(found.height() - 32), 1) << found.width() << "x" << found.height();
}

TEST_F(WaylandRecording, WindowModeDrawsThroughTheWaylandPlatform) {
    WaylandDesktop desktop(1280, 720);
    auto window = program("window", desktop);
    window->start({});
    ASSERT_TRUE(window->waitForLog(kStarted, 20000)) << window->standardError().toStdString();
    QThread::sleep(2);
    ASSERT_TRUE(window->isRunning()) << window->standardError().toStdString();
    QFile maps(QString("/proc/%1/maps").arg(window->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libqwayland")) << "not on the Wayland platform";
    EXPECT_FALSE(mapped.contains("libqxcb")) << "on the X11 platform";
    window->kill();
}

// A session that names a display nobody serves: the command line still
// answers, and a recording fails with its message instead of an abort.
TEST(WaylandStart, CommandLineRunsNeverAbortForWantOfADisplay) {
    const QString sockets = makeScratchDir("sockets");
    const QString videos = makeScratchDir("videos");
    const std::map<QString, QString> sessions[] = {
        {{"WAYLAND_DISPLAY", "/nonexistent/wayland-9"}, {"XDG_SESSION_TYPE", "wayland"}},
        {{"XDG_SESSION_TYPE", "wayland"}},
        {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":987"}},
    };
    int n = 0;
    for (const auto& session : sessions) {
        SCOPED_TRACE(n);
        ProgramCopy program(QString("nodisplay%1").arg(n), sockets);
        program.setWaylandSession(session);
        if (session.count("DISPLAY"))
            program.setVariable("DISPLAY", session.at("DISPLAY"));
        QByteArray out, err;
        EXPECT_EQ(program.run({"-h"}, &out, &err), 0) << err.toStdString();
        EXPECT_TRUE(out.contains("instanceId"));
        EXPECT_EQ(program.run({"-stop", "-instanceId", "nobody"}, nullptr, &err), 0) << err.toStdString();
        const QString video = QString("%1/none%2.mkv").arg(videos).arg(n);
        const int code = program.run({"-filePath", video, "-instanceId", QString("none%1").arg(n)}, nullptr, &err);
        EXPECT_GT(code, 0) << "ended by a signal or hung: " << err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(err).contains(QString::fromUtf8("无法读取屏幕: "))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(video));
        ++n;
    }
}

}  // namespace
}  // namespace tavrisk::test
