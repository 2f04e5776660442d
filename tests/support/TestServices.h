// Real services for tests: a private X display, a private sound server, a
// private RTMP server, and checks of media files with ffprobe/ffmpeg.
//
// Each object starts its service in the constructor (throwing std::runtime_error
// with the reason when it cannot) and stops everything it started in the
// destructor.  The work is done by the scripts in tests/services/, which the
// demo runner and the benchmarks use too.  Should the test process die, the
// scripts notice that their owner is gone and stop the service themselves.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <map>

namespace tavrisk::test {

// Starts a service script and remembers its state directory; the base of the
// three service classes.
class ServiceScript {
public:
    ServiceScript(const QString& script, const QString& label);
    ~ServiceScript();
    ServiceScript(const ServiceScript&) = delete;
    ServiceScript& operator=(const ServiceScript&) = delete;

    // Runs "<script> COMMAND STATE_DIR ARGS..."; returns its KEY=VALUE lines.
    // Throws std::runtime_error with the script's error output on failure.
    std::map<QString, QString> run(const QString& command, const QStringList& args = {}) const;
    QString stateDir() const { return stateDir_; }

private:
    QString script_;
    QString stateDir_;
};

class XDisplay {  // Xvfb on a free display number, 24-bit
public:
    // serverOptions go to Xvfb, e.g. {"-extension", "MIT-SHM"} for a display
    // that shares no memory with its clients, as a remote one.
    explicit XDisplay(int width = 1920, int height = 1080, const QStringList& serverOptions = {});
    ~XDisplay();
    QString name() const { return name_; }  // e.g. ":57"
    int width() const { return width_; }
    int height() const { return height_; }
    // Sets DISPLAY for this process (x11grab, Qt xcb); the destructor puts
    // the previous value back.
    void exportToEnvironment() const;
    // An ffplay testsrc2 window at 200,200; returns once the window is mapped.
    void startMovingContent(int w = 640, int h = 360, int fps = 30);
    // Kills the server at once, as a crash would; every client loses it.
    void crash();
    // Stops the server's process (SIGSTOP) or lets it go on (SIGCONT): a
    // display that hangs, with every client's request unanswered.
    void setFrozen(bool frozen);

private:
    ServiceScript script_;
    QString name_;
    int width_;
    int height_;
    mutable bool exported_ = false;
    mutable QByteArray previousDisplay_;
    mutable bool hadDisplay_ = false;
};

// A headless Wayland desktop with the screen-cast portal, its own session
// bus and runtime directory: sway (tests/services/wayland-desktop.sh) or
// GNOME (tests/services/gnome-desktop.sh).
class WaylandDesktop {
public:
    enum class Kind { Sway, Gnome };
    // A second size adds a second output right of the first, with a yellow
    // background where the first has a dark blue one (sway only).
    explicit WaylandDesktop(int width = 1920, int height = 1080, int secondWidth = 0, int secondHeight = 0);
    WaylandDesktop(Kind kind, int width, int height);
    // Why a desktop of this kind cannot start here (its packages are not
    // installed), or empty.
    static QString missing(Kind kind);
    Kind kind() const { return kind_; }
    // What a program on this desktop needs in its environment: the display
    // (an absolute socket path), the session bus, the session type.
    std::map<QString, QString> environment() const { return environment_; }
    // Makes this process a client of the desktop alone: its environment, and
    // no X display.
    void exportToEnvironment() const;
    // A moving test picture (640x360) floating in the middle of the screen
    // (of the second one, when there are two).
    void startMovingContent();
    // Kills the portal's backend at once; the bus starts a new one when the
    // next request comes.
    void crashPortalBackend();
    // How many times somebody was asked to share the screen.
    int chooserCalls() const;
    // From now on the stand-in chooser refuses (or grants again).
    void setChooserRefuses(bool refuses);
    // From now on the stand-in chooser grants this output ("HEADLESS-2";
    // sway only, GNOME's grants its one monitor).
    void setChooserOutput(const QString& output);
    // Stores a grant of the monitor under this restore token, as if the user
    // had shared it and asked to be remembered (GNOME only).
    void grantInAdvance(const QString& token);
    // Milliseconds from the start of the script to a desktop ready to record.
    int startupMs() const { return startupMs_; }

private:
    void takeValues(std::map<QString, QString> values);

    Kind kind_;
    ServiceScript script_;
    std::map<QString, QString> environment_;
    QString chooserCalls_;
    QString chooserAnswer_;
    int startupMs_ = 0;
};

// Runs "xrandr --display DISPLAY ARGS..." and returns what it printed.
QString xrandr(const QString& display, const QStringList& args);

class SoundServer {  // private pulseaudio -n with a null sink
public:
    // Without the quiet low-latency listener the null sink renders in blocks
    // of up to two seconds, as on a headless machine with no other client.
    explicit SoundServer(bool lowLatencyListener = true);
    ~SoundServer();
    QString serverString() const { return server_; }  // value for PULSE_SERVER
    QString sinkName() const { return sink_; }         // the default sink
    QString monitorSource() const { return sink_ + ".monitor"; }
    // Sets PULSE_SERVER for this process; the destructor puts the previous
    // value back.
    void exportToEnvironment() const;
    // Plays a sine into the sink until stopTone() or destruction; returns once
    // the server has the stream.
    void startTone(double hz = 440.0);
    void stopTone();
    // A silent input source listed under the description.
    void addSource(const QString& name, const QString& description);
    // pactl suspend-source; for a sink's monitor the sink is suspended, which
    // is the only way the server lets a monitor be suspended.
    void setSourceSuspended(const QString& source, bool suspended);
    // Kills the server at once, as a crash would; every client loses it.
    void crash();
    // Stops the server's process (SIGSTOP) or lets it go on (SIGCONT): a
    // server too busy to answer for a while.
    void setFrozen(bool frozen);
    // The source's state as pactl lists it ("RUNNING", "IDLE", "SUSPENDED"),
    // empty when there is no such source.
    QString sourceState(const QString& source) const;

private:
    ServiceScript script_;
    QString server_;
    QString sink_;
    qint64 pid_ = 0;
    mutable bool exported_ = false;
    mutable QByteArray previousServer_;
    mutable bool hadServer_ = false;
};

class RtmpServer {  // nginx + rtmp module on 127.0.0.1, records streams to a dir
public:
    RtmpServer();
    ~RtmpServer();
    int port() const { return port_; }
    QString url(const QString& stream = "live") const;  // rtmp://127.0.0.1:PORT/live/<stream>
    QString recordDir() const { return recordDir_; }    // where <stream>-<time>.flv land
    // Recorded files of one stream, oldest first (names carry the start time).
    QStringList recordings(const QString& stream = "live") const;
    void stop();   // the port stays reserved for start()
    void start();  // same port as before, for reconnection tests
    bool running() const { return running_; }

private:
    ServiceScript script_;
    int port_ = 0;
    QString recordDir_;
    bool running_ = false;
};

struct MediaInfo {  // from ffprobe -show_streams -show_format (JSON)
    bool ok = false;
    QString formatName;
    double durationSec = 0;
    QString videoCodec;
    double videoFps = 0;
    int width = 0, height = 0;
    qint64 videoFrames = -1;  // packets counted in the first video stream
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
};

MediaInfo probeMedia(const QString& path);
// The video's frames at the given times (seconds), each scaled to 64x36
// grey bytes; a frame that cannot be decoded is left out.
QList<QByteArray> greyThumbnails(const QString& path, const QList<double>& seconds);
// ffmpeg volumedetect on the first audio track; -91 when silent or absent.
double meanVolumeDb(const QString& path);
// A fresh directory under $TAVRISK_BUILD_DIR/test-scratch/ (the system temp
// directory when unset), named after the label.  It is left in place for a
// look after a failure; scripts/test clears them all before the next run.
QString makeScratchDir(const QString& label);
// Runs a program with an argument list, waiting up to timeoutMs; returns the
// exit code (-1 when it could not start or did not finish) and collects output.
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               QByteArray* err = nullptr, int timeoutMs = 60000);

}  // namespace tavrisk::test
