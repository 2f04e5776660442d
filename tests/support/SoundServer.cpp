/*
 * Wraps a private pulseaudio started by pulse.sh. The constructor reads the server address,
 * default sink and process id from the script's KEY=VALUE output; later calls either run further
 * script commands or act on the server directly. exportToEnvironment saves the caller's
 * PULSE_SERVER on its first call only, so the destructor restores the value from before any
 * export. The pactl helpers point PULSE_SERVER at this server just for one child process and then
 * put the previous value back.
 */
#include "TestServices.h"

#include <QProcessEnvironment>

#include <csignal>
#include <stdexcept>

namespace tavrisk::test {

SoundServer::SoundServer(bool lowLatencyListener) : script_("pulse.sh", "pulse") {
    // With the listener the script gets no extra arguments; without it, the sink name and
    // --no-listener.
    auto values = script_.run("start", lowLatencyListener ? QStringList{}
                                                           : QStringList{"tavrisk_sink", "--no-listener"});
    server_ = values["PULSE_SERVER"];
    sink_ = values["PULSE_SINK"];
    // A missing or non-numeric PULSE_PID parses as 0, which setFrozen then refuses to signal.
    pid_ = values["PULSE_PID"].toLongLong();
    if (server_.isEmpty() || sink_.isEmpty())
        throw std::runtime_error("pulse.sh gave no server or sink");
}

SoundServer::~SoundServer() {
    // Only an export changed the environment, so only then is there something to restore.
    if (!exported_) return;
    if (hadServer_)
        qputenv("PULSE_SERVER", previousServer_);
    else
        qunsetenv("PULSE_SERVER");
}

void SoundServer::exportToEnvironment() const {
    // Later exports keep the first saved value; saving again would record this server's own
    // address as the previous one.
    if (!exported_) {
        hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        previousServer_ = qgetenv("PULSE_SERVER");
        exported_ = true;
    }
    qputenv("PULSE_SERVER", server_.toLocal8Bit());
}

void SoundServer::startTone(double hz) { script_.run("tone", {QString::number(hz)}); }

void SoundServer::stopTone() { script_.run("untone"); }

void SoundServer::crash() { script_.run("crash"); }

void SoundServer::setFrozen(bool frozen) {
    // SIGSTOP halts the process without ending it, and SIGCONT resumes it.
    if (pid_ <= 0 || ::kill(pid_t(pid_), frozen ? SIGSTOP : SIGCONT) != 0)
        throw std::runtime_error("cannot signal the sound server");
}

void SoundServer::addSource(const QString& name, const QString& description) {
    script_.run("source", {name, description});
}

QString SoundServer::sourceState(const QString& source) const {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const bool hadSaved = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", server_.toLocal8Bit());
    QByteArray out;
    const int code = runProgram("pactl", {"list", "short", "sources"}, &out, nullptr, 20000);
    if (hadSaved)
        qputenv("PULSE_SERVER", saved);
    else
        qunsetenv("PULSE_SERVER");
    // A failed pactl gives the same empty state as an unknown source.
    if (code != 0) return {};
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The short listing is tab-separated, with the name in the second field and the state in
        // the last; lines with fewer than five fields, such as the empty one after the final
        // newline, are skipped.
        if (fields.size() >= 5 && QString::fromUtf8(fields[1]) == source)
            return QString::fromUtf8(fields.last()).trimmed();
    }
    return {};
}

void SoundServer::setSourceSuspended(const QString& source, bool suspended) {
    // pactl reads the server from the environment; keep this process's own
    // environment untouched.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const bool hadSaved = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", server_.toLocal8Bit());
    // A monitor cannot be suspended on its own; suspending its sink suspends it.
    const QString monitorSuffix = ".monitor";
    // For example "tavrisk_sink.monitor" becomes suspend-sink tavrisk_sink, with chopped()
    // removing the eight characters of the suffix.
    const QStringList args = source.endsWith(monitorSuffix)
                                 ? QStringList{"suspend-sink", source.chopped(monitorSuffix.size())}
                                 : QStringList{"suspend-source", source};
    QByteArray err;
    const int code = runProgram("pactl", args + QStringList{suspended ? "1" : "0"}, nullptr, &err, 20000);
    if (hadSaved)
        qputenv("PULSE_SERVER", saved);
    else
        qunsetenv("PULSE_SERVER");
    // The environment is restored before the result is checked, so a failed call also leaves
    // PULSE_SERVER as it was.
    if (code != 0)
        throw std::runtime_error("pactl suspend failed: " + err.toStdString());
}

}  // namespace tavrisk::test
