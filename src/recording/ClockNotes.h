// What the report must say about the clocks of a recording: the wall clock
// set forward or back while it ran (its start and end times then come from
// two different clocks), and time the machine spent suspended (a hole in the
// recording that no pause accounts for).  Durations themselves always come
// from the monotonic clock.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <cstdint>

namespace tavrisk {

struct ClockReading {
    QDateTime wall;
    std::int64_t steadyNs = 0;
    std::int64_t bootNs = 0;
};

ClockReading readClocks();

// Differences below a couple of seconds are the clocks' own jitter (and
// the time between reading one and the next), never worth a line.
constexpr std::int64_t kClockNoteThresholdMs = 2000;

// One report line per thing that happened between the two readings.
QStringList clockNotes(const ClockReading& start, const ClockReading& end);

}  // namespace tavrisk
