// The test services really answer, and the media checks read what they make.
#include "TestServices.h"

#include <gtest/gtest.h>

#include <iostream>

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

using namespace tavrisk::test;

namespace {

// Runs the program with one variable set to value for this call only, then restores the previous
// state: a variable that was set gets its saved bytes back, and one that was absent is removed
// again. The result is runProgram's exit code, and out, when given, is passed through.
int runWithEnv(const QString& key, const QString& value, const QString& program,
               const QStringList& args, QByteArray* out = nullptr) {
    const QByteArray saved = qgetenv(key.toLatin1());
    // This is checked apart from saved because qgetenv gives an empty array both for an unset
    // variable and for one set to empty, and restoring must keep those two cases apart.
    const bool had = qEnvironmentVariableIsSet(key.toLatin1());
    qputenv(key.toLatin1(), value.toLocal8Bit());
    const int code = runProgram(program, args, out);
    if (had)
        qputenv(key.toLatin1(), saved);
    else
        qunsetenv(key.toLatin1());
    return code;
}

// A display counts as answering only when xdpyinfo exits with 0 against it. Its report goes to
// out, when given, for the size and depth checks.
bool displayAnswers(const QString& name, QByteArray* out = nullptr) {
    return runProgram("xdpyinfo", {"-display", name}, out, nullptr, 20000) == 0;
}

// The condition is tried every 100 ms, seconds * 10 times, and then once more after the last
// sleep, so a change during the final pause still counts. For example, seconds = 5 gives 50 tries
// plus one final check.
bool pollUntil(const std::function<bool()>& condition, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (condition()) return true;
        QThread::msleep(100);
    }
    return condition();
}

}  // namespace

// Two displays alive at once must get different names and each must report its own size. Once
// their scope ends, the first name must no longer show the 800x600 screen.
TEST(ServicesSelfTest, DisplaysArePrivateSizedAndGoneAfterwards) {
    QString first;
    {
        XDisplay a(800, 600);
        XDisplay b(640, 480);
        first = a.name();
        EXPECT_NE(a.name(), b.name());
        QByteArray info;
        ASSERT_TRUE(displayAnswers(a.name(), &info));
        EXPECT_TRUE(info.contains("800x600 pixels")) << info.constData();
        EXPECT_TRUE(info.contains("depth of root window:    24 planes")) << info.constData();
        ASSERT_TRUE(displayAnswers(b.name(), &info));
        EXPECT_TRUE(info.contains("640x480 pixels"));
    }
    // Tests running beside this one may take the freed number at once.
    QByteArray after;
    // The test fails only if the old name answers and still has the old size, since a display that
    // merely answers may belong to another test.
    const bool answers = displayAnswers(first, &after);
    EXPECT_FALSE(answers && after.contains("800x600 pixels")) << "the display outlived its owner";
}

TEST(ServicesSelfTest, ExportedDisplayIsRestored) {
    qputenv("DISPLAY", ":4242");
    {
        XDisplay display(320, 240);
        display.exportToEnvironment();
        EXPECT_EQ(qgetenv("DISPLAY"), display.name().toLocal8Bit());
    }
    EXPECT_EQ(qgetenv("DISPLAY"), QByteArray(":4242"));
    qunsetenv("DISPLAY");
}

TEST(ServicesSelfTest, SoundServerHasTheNullSinkAsDefault) {
    QString server;
    {
        SoundServer sound;
        server = sound.serverString();
        QByteArray out;
        // pactl finds the private server only through PULSE_SERVER, and runWithEnv sets that just
        // for this one run.
        ASSERT_EQ(runWithEnv("PULSE_SERVER", server, "pactl", {"info"}, &out), 0);
        EXPECT_TRUE(out.contains("Default Sink: " + sound.sinkName().toUtf8())) << out.constData();
        ASSERT_EQ(runWithEnv("PULSE_SERVER", server, "pactl", {"list", "short", "sources"}, &out), 0);
        EXPECT_TRUE(out.contains(sound.monitorSource().toUtf8())) << out.constData();


        // The monitor always has the server's own low-latency listener, so it
        // runs until a request suspends it.
        sound.startTone();
        EXPECT_EQ(sound.sourceState(sound.monitorSource()), "RUNNING");
        sound.setSourceSuspended(sound.monitorSource(), true);
        EXPECT_EQ(sound.sourceState(sound.monitorSource()), "SUSPENDED");
        sound.setSourceSuspended(sound.monitorSource(), false);
        // Resuming is polled rather than checked once, with up to 5 s allowed for the monitor to
        // report RUNNING again.
        EXPECT_TRUE(pollUntil([&] { return sound.sourceState(sound.monitorSource()) == "RUNNING"; }, 5));
        EXPECT_EQ(sound.sourceState("no_such_source"), "");
    }
    // With the SoundServer gone, pactl against its saved server string must fail, so the server
    // did not outlive its owner.
    EXPECT_NE(runWithEnv("PULSE_SERVER", server, "pactl", {"info"}), 0);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The constructor records whether the variable existed and its old bytes before overwriting
    // it. Only the name pointer is kept, so the string it points to must outlive the object.
    ScopedEnv(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// On a developer's desktop the user's own sound server holds the session
// bus's PulseAudio name; the private one must start beside it all the same.
TEST(ServicesSelfTest, SoundServerStartsBesideTheUsersDesktopSession) {
    // The desktop-session script is started, and its session bus address is taken from what run()
    // returns. An empty address stops the test.
    ServiceScript desktop("desktop-session.sh", "desktop");
    const QString bus = desktop.run("start")["DBUS_SESSION_BUS_ADDRESS"];
    ASSERT_FALSE(bus.isEmpty());
    XDisplay display(320, 240);
    ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", bus);
    ScopedEnv displayEnv("DISPLAY", display.name());

    // sound is declared after the ScopedEnv objects, so it is destroyed first, while the
    // environment still names the desktop's bus and the private display.
    std::unique_ptr<SoundServer> sound;
    // The constructor runs inside EXPECT_NO_THROW so a throw is reported as a failure. The pointer
    // then stays null, and the next ASSERT stops the test.
    EXPECT_NO_THROW(sound = std::make_unique<SoundServer>());
    ASSERT_TRUE(sound);
    QByteArray out;
    EXPECT_EQ(runWithEnv("PULSE_SERVER", sound->serverString(), "pactl", {"info"}, &out), 0);
    EXPECT_TRUE(out.contains("Default Sink: " + sound->sinkName().toUtf8())) << out.constData();
    // The desktop's own server keeps its name.
    EXPECT_EQ(runProgram("dbus-send", {"--bus=" + bus, "--print-reply", "--dest=org.PulseAudio1",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer.Ping"}),
              0);
}

TEST(ServicesSelfTest, RtmpServerRecordsAPublishedStreamAndComesBackOnItsPort) {
    RtmpServer rtmp;
    // Two seconds of a 320x240, 25 fps test picture go out as H.264 in FLV, read at native rate
    // because of -re. Each run appends its own stream URL to these arguments.
    const QStringList publish{"-nostdin", "-hide_banner", "-loglevel", "error", "-re",
                              "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2",
                              "-c:v", "libx264", "-preset", "ultrafast", "-f", "flv"};
    ASSERT_EQ(runProgram("ffmpeg", publish + QStringList{rtmp.url("selftest")}), 0);
    // The recording may show up only after ffmpeg has exited, so the test polls for up to 10 s
    // until exactly one file exists.
    ASSERT_TRUE(pollUntil([&] { return rtmp.recordings("selftest").size() == 1; }, 10));
    const MediaInfo info = probeMedia(rtmp.recordings("selftest").first());
    ASSERT_TRUE(info.ok);
    EXPECT_TRUE(info.formatName.contains("flv"));
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.width, 320);
    EXPECT_NEAR(info.durationSec, 2.0, 0.5);

    const int port = rtmp.port();
    rtmp.stop();
    EXPECT_NE(runProgram("ffmpeg", publish + QStringList{rtmp.url("down")}, nullptr, nullptr, 30000), 0);
    rtmp.start();
    EXPECT_EQ(rtmp.port(), port);
    ASSERT_EQ(runProgram("ffmpeg", publish + QStringList{rtmp.url("again")}), 0);
    EXPECT_TRUE(pollUntil([&] { return rtmp.recordings("again").size() == 1; }, 10));
    EXPECT_TRUE(rtmp.recordings("down").isEmpty());
}

// A grab of the moving window and the sink's monitor, as the recorder makes it.
TEST(ServicesSelfTest, ScreenAndToneAreCaptured) {
    XDisplay display(1024, 768);
    display.startMovingContent(320, 240, 30);
    SoundServer sound;
    sound.startTone(440);
    const QString dir = makeScratchDir("selftest-capture");
    const QString file = dir + "/grab.mkv";
    // The grab takes a 320x240 area at offset 200,200 of the display at 15 fps, plus the sink's
    // monitor, for 2 s. The result is written as H.264 and AAC to a Matroska file.
    const QStringList grab{"-nostdin", "-hide_banner", "-loglevel", "error",
                           "-f", "x11grab", "-framerate", "15", "-video_size", "320x240",
                           "-i", display.name() + "+200,200",
                           "-f", "pulse", "-i", sound.monitorSource(), "-t", "2",
                           "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", file};
    ASSERT_EQ(runWithEnv("PULSE_SERVER", sound.serverString(), "ffmpeg", grab), 0);

    const MediaInfo info = probeMedia(file);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.formatName, "matroska,webm");
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    // At 15 fps for 2 s there are about 30 frames, so the bound of 10 leaves room for a slow
    // start.
    EXPECT_GT(info.videoFrames, 10);
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_GT(info.sampleRate, 0);
    EXPECT_GT(meanVolumeDb(file), -40.0);

    // The picture moves: the grabbed frames are not all alike.
    QByteArray hashes;
    // framemd5 writes header lines starting with '#' and one line per frame whose last
    // comma-separated field is the frame's hash. Requiring five or more commas skips blank lines.
    ASSERT_EQ(runProgram("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", file, "-map", "0:v",
                                    "-f", "framemd5", "-"}, &hashes), 0);
    QSet<QByteArray> distinct;
    for (const QByteArray& line : hashes.split('\n'))
        if (!line.startsWith('#') && line.count(',') >= 5) distinct.insert(line.split(',').last().trimmed());
    // More than 5 distinct hashes means the frames are not copies of one still picture.
    EXPECT_GT(distinct.size(), 5);

    // Without the tone the monitor is silent.
    sound.stopTone();
    const QString quiet = dir + "/quiet.mkv";
    ASSERT_EQ(runWithEnv("PULSE_SERVER", sound.serverString(), "ffmpeg",
                         {"-nostdin", "-loglevel", "error", "-f", "pulse", "-i", sound.monitorSource(),
                          "-t", "1", "-c:a", "aac", quiet}), 0);
    // The silent capture must stay below -80 dB, while the tone earlier gave more than -40 dB.
    EXPECT_LT(meanVolumeDb(quiet), -80.0);
    QDir(dir).removeRecursively();
}

TEST(ServicesSelfTest, MediaChecksOnFilesWithoutWhatTheyLookFor) {
    const QString dir = makeScratchDir("selftest-probe");
    EXPECT_FALSE(probeMedia(dir + "/missing.mkv").ok);
    EXPECT_EQ(meanVolumeDb(dir + "/missing.mkv"), -91.0);

    const QString videoOnly = dir + "/video.mp4";
    ASSERT_EQ(runProgram("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                    "testsrc=size=160x120:rate=10", "-t", "1", videoOnly}), 0);
    const MediaInfo info = probeMedia(videoOnly);
    ASSERT_TRUE(info.ok);
    // One second at rate 10 gives exactly 10 frames and a rate of 10.0.
    EXPECT_EQ(info.videoFrames, 10);
    EXPECT_DOUBLE_EQ(info.videoFps, 10.0);
    EXPECT_TRUE(info.audioCodec.isEmpty());
    EXPECT_EQ(meanVolumeDb(videoOnly), -91.0);
    QDir(dir).removeRecursively();
}

// Two calls with the same prefix must give two different, existing, empty folders, each named as
// the prefix followed by a dash.
TEST(ServicesSelfTest, ScratchDirsAreFreshAndSeparate) {
    const QString a = makeScratchDir("selftest-scratch");
    const QString b = makeScratchDir("selftest-scratch");
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("selftest-scratch-"));
    EXPECT_TRUE(QDir(a).isEmpty());
    QDir(a).removeRecursively();
    QDir(b).removeRecursively();
}

// Each desktop keeps to a bus of its own, and is gone once stopped.
TEST(ServicesSelfTest, WaylandDesktopHasThePortalOnItsOwnBusAndIsGoneAfterwards) {
    // Each desktop kind is paired with the prefix its private bus address must start with.
    const struct {
        WaylandDesktop::Kind kind;
        const char* runtime;
    } desktops[] = {
        {WaylandDesktop::Kind::Sway, "unix:path=/tmp/tavrisk-wayland."},
        {WaylandDesktop::Kind::Gnome, "unix:path=/tmp/tavrisk-gnome."},
    };
    for (const auto& kind : desktops) {
        SCOPED_TRACE(kind.runtime);
        // A kind whose requirements are missing is skipped with a printed note rather than counted
        // as a failure.
        if (!WaylandDesktop::missing(kind.kind).isEmpty()) {
            std::cout << "not tried: " << WaylandDesktop::missing(kind.kind).toStdString() << std::endl;
            continue;
        }
        QString socket;
        QString bus;
        {
            WaylandDesktop desktop(kind.kind, 800, 600);
            const auto environment = desktop.environment();
            socket = environment.at("WAYLAND_DISPLAY");
            bus = environment.at("DBUS_SESSION_BUS_ADDRESS");
            EXPECT_TRUE(QFileInfo(socket).exists()) << socket.toStdString();
            // The prefix check shows that the desktop's bus is its own and not one it joined.
            EXPECT_TRUE(bus.startsWith(kind.runtime)) << "not a bus of its own";
            QByteArray out;
            ASSERT_EQ(runProgram("dbus-send", {"--bus=" + bus, "--print-reply", "--dest=org.freedesktop.DBus",
                                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                               "string:org.freedesktop.portal.Desktop"},
                                 &out),
                      0);
            EXPECT_TRUE(out.contains("boolean true")) << out.constData();
            EXPECT_EQ(desktop.chooserCalls(), 0);
            // The documents portal the screen-cast portal asks at start
            // answers with a folder of the test's own, and mounts nothing.
            out.clear();
            ASSERT_EQ(runProgram("gdbus", {"call", "--address", bus, "--dest", "org.freedesktop.portal.Documents",
                                           "--object-path", "/org/freedesktop/portal/documents", "--method",
                                           "org.freedesktop.portal.Documents.GetMountPoint"},
                                 &out),
                      0);
            // The path is taken as the text between the first two single quotes of gdbus's printed
            // reply. For example, a reply of (b'/tmp/x/documents',) gives /tmp/x/documents.
            const QString mount = QString::fromUtf8(out).section('\'', 1, 1);
            EXPECT_TRUE(mount.endsWith("/documents")) << out.constData();
            EXPECT_TRUE(QFileInfo(mount).isDir()) << mount.toStdString();
        }
        // After the desktop's scope ends, its Wayland socket must be gone and its bus must no
        // longer answer ListNames.
        EXPECT_FALSE(QFileInfo::exists(socket));
        EXPECT_NE(runProgram("dbus-send", {"--bus=" + bus, "--print-reply", "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"}),
                  0);
    }
}

// The script is started directly with TAVRISK_SERVICE_OWNER set to a 2 s sleep's pid. When that
// process ends, the display must stop answering within 15 s without stop ever being called.
TEST(ServicesSelfTest, ServiceEndsWithItsOwner) {
    QProcess owner;
    owner.start("sleep", {"2"});
    ASSERT_TRUE(owner.waitForStarted());
    const QString state = makeScratchDir("selftest-owner");
    const QString script = QString::fromLocal8Bit(qgetenv("TAVRISK_SOURCE_DIR")) + "/tests/services/xvfb.sh";
    QByteArray out;
    ASSERT_EQ(runWithEnv("TAVRISK_SERVICE_OWNER", QString::number(owner.processId()), "bash",
                         {script, "start", state}, &out), 0);
    // The name is read from the line that follows "DISPLAY=" in the script's output. For example,
    // "DISPLAY=:57\n" gives ":57".
    const QString name = QString::fromLocal8Bit(out).section("DISPLAY=", 1).section('\n', 0, 0);
    ASSERT_TRUE(displayAnswers(name));
    owner.waitForFinished();
    EXPECT_TRUE(pollUntil([&] { return !displayAnswers(name); }, 15));
    // stop still runs to clean up the state folder, and its exit code is ignored because the
    // display may already be gone.
    runProgram("bash", {script, "stop", state});
    QDir(state).removeRecursively();
}
