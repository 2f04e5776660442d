/*
 * Starts an Xvfb server through xvfb.sh with the given size and extra server options, and keeps
 * the display name the script reports. exportToEnvironment points DISPLAY at it; the first call
 * saves the earlier value, which the destructor puts back. Other calls pass commands to the script
 * or stop and resume the server by signal.
 */
#include "TestServices.h"

#include <csignal>

#include <QFile>

#include <QProcess>

#include <stdexcept>

namespace tavrisk::test {

XDisplay::XDisplay(int width, int height, const QStringList& serverOptions)
    : script_("xvfb.sh", "xvfb"), width_(width), height_(height) {
    auto values = script_.run("start", QStringList{QString::number(width), QString::number(height)} + serverOptions);
    name_ = values["DISPLAY"];
    // A usable name looks like ":99"; anything else means the server did not start.
    if (!name_.startsWith(':')) throw std::runtime_error("xvfb.sh gave no display name");
}

XDisplay::~XDisplay() {
    if (!exported_) return;
    if (hadDisplay_)
        qputenv("DISPLAY", previousDisplay_);
    else
        qunsetenv("DISPLAY");
}

void XDisplay::exportToEnvironment() const {
    // The flags are set inside a const method; a second export must not overwrite the saved value
    // with this display's own name.
    if (!exported_) {
        hadDisplay_ = qEnvironmentVariableIsSet("DISPLAY");
        previousDisplay_ = qgetenv("DISPLAY");
        exported_ = true;
    }
    qputenv("DISPLAY", name_.toLocal8Bit());
}

void XDisplay::startMovingContent(int w, int h, int fps) {
    script_.run("content", {QString::number(w), QString::number(h), QString::number(fps)});
}

void XDisplay::crash() { script_.run("crash"); }

void XDisplay::setFrozen(bool frozen) {
    QFile pidFile(script_.stateDir() + "/xvfb.pid");
    const qint64 pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
    // A missing or unreadable pid file gives 0, which throws like a failed signal; SIGSTOP freezes
    // the server and SIGCONT resumes it.
    if (pid <= 0 || ::kill(pid_t(pid), frozen ? SIGSTOP : SIGCONT) != 0)
        throw std::runtime_error("cannot freeze or thaw the display");
}

QString xrandr(const QString& display, const QStringList& args) {
    QProcess process;
    process.start("xrandr", QStringList{"--display", display} + args);
    // Whether the wait succeeded is not checked; the result is whatever output had arrived by
    // then.
    process.waitForFinished(20000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace tavrisk::test
