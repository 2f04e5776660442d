// The one clock both inputs stamp what they capture by: milliseconds of the
// recording, counted from the instant it was set to read a given time.  The
// encoder matches pictures to sound by these stamps, so the two inputs share
// one clock rather than each counting from its own first item.
//
// Life: the controller sets it (before the inputs start, and again for new
// inputs after a restart); the capture threads stamp by it.  Any thread.
#pragma once

#include "engine/Locked.h"

#include <cstdint>
#include <optional>

namespace tavrisk {

class RecordingClock {
public:
    struct Reading {
        std::int64_t ms = 0;  // whole milliseconds, as items are stamped
        double exactMs = 0;   // the same, unrounded
    };

    // The clock reads `ms` at the steady time `atSteadyNs`, or, when not
    // given, at whatever is stamped first from now on.
    void set(std::int64_t ms, std::optional<std::int64_t> atSteadyNs = std::nullopt);
    // The time of something captured at the steady time `takenNs`.
    Reading read(std::int64_t takenNs);
    // The steady time at which the clock reads its set time, once known.
    std::optional<std::int64_t> zeroNs() const;

private:
    struct State {
        std::int64_t baseMs = 0;
        std::int64_t zeroNs = 0;
        bool anchored = false;
    };
    Locked<State> state_;
};

}  // namespace tavrisk
