/*
 * Runs xdotool and waits without blocking this process's event loop. Each wait polls a condition
 * and turns the loop for at most 20 ms between checks.
 */
#include "LoopedInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>

namespace tavrisk::test {

namespace {

void turnOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents does not run DeferredDelete events, so objects handed to deleteLater are
    // destroyed here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool runXdotool(const QString& display, const QStringList& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start("xdotool", args);
    if (!process.waitForStarted(10000))
        return false;
    // Turning the loop lets this process's own windows handle the input while xdotool runs.
    spinEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool spinEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        // The condition is checked before the clock, so a condition that already holds returns
        // true even with a zero timeout.
        if (waited.elapsed() > timeoutMs)
            return false;
        turnOnce();
    }
    return true;
}

void spinEventsFor(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        turnOnce();
}

}  // namespace tavrisk::test
