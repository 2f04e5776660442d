// A clock tests can push forward, and a way to let the event loop run, for
// the tests of the session's timing (pauses, splits, the watchdog).
#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>

namespace tavrisk::test {

// Real time plus whatever the test adds: stays monotonic, so the workers
// keep working while an hour "passes" in an instant.
class ShiftedClock : public Clock {
public:
    std::int64_t steadyNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               shiftMs.load() * 1000000;
    }
    QDateTime wallNow() const override {
        return QDateTime::currentDateTime().addMSecs(shiftMs.load() + wallSetMs.load() + asleepMs.load());
    }
    std::int64_t bootNs() const override { return steadyNs() + asleepMs.load() * 1000000; }
    std::atomic<std::int64_t> shiftMs{0};
    // The wall clock set by hand, and time the machine spent suspended: the
    // monotonic clock sees neither.
    std::atomic<std::int64_t> wallSetMs{0};
    std::atomic<std::int64_t> asleepMs{0};
};

// Lets timers and queued calls run for `ms` of real time.
inline void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Spins until `done` holds or `ms` pass; true when it held.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace tavrisk::test
