// When each sample of a sound input was captured, on the recording clock.
//
// A chunk's read time is a poor clock for its sound: a sound server hands
// over what it has buffered in bursts (at the start of a recording, hundreds
// of milliseconds at once), so chunks read together carry nearly the same
// time although their sound spans much longer.  Counting samples is exact
// between chunks; only where the count starts on the recording clock is
// unknown.  Each chunk gives an upper bound for it (its last sample cannot
// have been captured after the chunk was read), and the chunk read with the
// least delay gives the tightest one.  The estimate is therefore the lowest
// bound among the chunks of the last two seconds: burst delays drop out, and a
// device whose sample clock runs slightly slower or faster than the steady
// clock is followed within those two seconds.
#pragma once

#include <cstdint>
#include <deque>

namespace tavrisk {

// Where a chunk's first sample lies: its position on one time line of a
// sound input, and the capture time estimated when it was read (used once
// that time line has been restarted).
struct SoundMark {
    std::uint64_t timeline = 0;
    std::int64_t position = 0;
    double capturedAtMs = 0.0;
};

class SoundClock {
public:
    static constexpr double kWindowMs = 2000.0;

    // A new time line (the recording's timing starts or restarts); no chunk
    // has been read on it yet.
    void restart(int sampleRate);

    // A chunk of `samples` samples was read at readMs (recording clock, ms).
    // Returns the position of its first sample on this time line.
    std::int64_t add(double readMs, int samples);

    // Capture time (recording clock, ms) of the sample at `position`.
    double timeOf(std::int64_t position) const;
    std::int64_t samplesRead() const { return samplesRead_; }

private:
    struct Bound {
        double readMs;
        double originMs;   // capture time of position 0 that this chunk allows
    };
    int sampleRate_ = 0;
    std::int64_t samplesRead_ = 0;
    std::deque<Bound> bounds_;   // increasing in readMs and in originMs
};

}  // namespace tavrisk
