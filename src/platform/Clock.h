// The one place time is read.  Production uses the system clocks; tests install
// a clock they drive, so long waits (stalls, hour-long splits, schedules) run in
// seconds.
#pragma once

#include <QDateTime>
#include <cstdint>

namespace tavrisk {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in nanoseconds; only differences mean anything.
    virtual std::int64_t steadyNs() const = 0;
    // Local wall-clock time.
    virtual QDateTime wallNow() const = 0;
    // Like steadyNs, but it also counts the time the machine was suspended:
    // the difference between the two is time asleep.
    virtual std::int64_t bootNs() const { return steadyNs(); }
};

// The clock in force for the whole process.
const Clock& clock();
inline std::int64_t steadyNowNs() { return clock().steadyNs(); }
inline QDateTime wallNow() { return clock().wallNow(); }
inline std::int64_t bootNowNs() { return clock().bootNs(); }

// Installs another clock (nullptr restores the system clock).  The clock must
// outlive every reader; tests install theirs before any worker starts.
void setClock(const Clock* replacement);

}  // namespace tavrisk
