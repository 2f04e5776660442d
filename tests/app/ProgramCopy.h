// A copy of the built program in a scratch folder of its own, so that its
// "configure/" data directory lands there.  Copies that must reach each other
// share one folder as their runtime directory ($XDG_RUNTIME_DIR) and temp
// directory; the stop-request sockets live below it.
#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace tavrisk::test {

class ProgramCopy {
public:
    // `socketDir` is shared by every copy that must reach the others.
    ProgramCopy(const QString& label, const QString& socketDir);
    ~ProgramCopy();  // kills a process still running

    QString directory() const { return directory_; }
    QString dataDirectory() const { return directory_ + "/configure/"; }

    // Runs without any display server or platform choice, as from a plain
    // terminal or a service.
    void setHeadless(bool headless) { headless_ = headless; }
    // Runs without $XDG_RUNTIME_DIR, as under su or cron: only the temp
    // directory is left for the instance sockets.
    void setWithoutRuntimeDir(bool without) { withoutRuntimeDir_ = without; }
    // Signals the running process.
    void signal(int signalNumber);
    // Whether the process started with start() was ended by a signal.
    bool crashed() const;
    // Runs on this X display through the toolkit's own X11 connection, as on
    // a user's desktop (otherwise the toolkit draws off screen).
    void setDesktop(const QString& display) { desktop_ = display; }
    // Runs in a Wayland session with these variables (WaylandDesktop's),
    // on the toolkit's platform of the program's own choosing.
    void setWaylandSession(const std::map<QString, QString>& variables) { wayland_ = variables; }
    // Where the program is started from (the caller's directory, which
    // relative paths on its command line count from); the test's own when empty.
    void setWorkingDirectory(const QString& directory) { workingDirectory_ = directory; }
    // Extra variables for the program's environment.
    void setVariable(const QString& name, const QString& value) { variables_.insert(name, value); }
    // Runs with this file-size limit (ulimit -f) in bytes; 0 for none.
    void setFileSizeLimit(qint64 bytes) { fileSizeLimit_ = bytes; }
    // Runs with this address-space limit (ulimit -v) in bytes; 0 for none.
    void setMemoryLimit(qint64 bytes) { memoryLimit_ = bytes; }
    // Standard output and error go into pipes nobody reads: closed as soon
    // as the program runs, as by a caller that has gone.
    void setOutputUnread(bool unread) { outputUnread_ = unread; }
    void start(const QStringList& arguments);
    // Runs to the end; returns the exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments, QByteArray* out = nullptr, QByteArray* err = nullptr);
    bool waitForExit(int timeoutMs);
    // What a started run wrote on standard output and standard error.
    QByteArray standardOutput() const;
    QByteArray standardError() const;
    bool isRunning() const;
    qint64 processId() const;  // of the process started with start(), 0 when none
    int exitCode() const;
    void kill();

    // The concatenated run logs of this copy.
    QByteArray log() const;
    // Waits until the log holds `bytes`.
    bool waitForLog(const QByteArray& bytes, int timeoutMs = 15000) const;

private:
    QProcessEnvironment environment() const;

    QString directory_;
    QString socketDir_;
    std::unique_ptr<QProcess> process_;
    bool headless_ = false;
    bool withoutRuntimeDir_ = false;
    QString desktop_;
    QString workingDirectory_;
    std::map<QString, QString> wayland_;
    QProcessEnvironment variables_;
    qint64 fileSizeLimit_ = 0;
    qint64 memoryLimit_ = 0;
    bool outputUnread_ = false;
};

// Where a program listens for stop requests under a plain id (letters,
// digits, '-', '_') when `runtimeDir` is its $XDG_RUNTIME_DIR.
QString instanceSocket(const QString& runtimeDir, const QString& id);

}  // namespace tavrisk::test
