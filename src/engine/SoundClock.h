// When each sample of a sound input was captured, on the recording clock.
//
// A chunk's read time is a poor clock for its sound: a sound server hands
// over what it has buffered in bursts (at the start of a recording, hundreds
// of milliseconds at once), so chunks read together carry nearly the same
// time although their sound spans much longer.  Counting samples is exact
// between chunks; only where the count starts on the recording clock is
// unknown, and, for a device whose sample clock runs slightly slower or
// faster than the steady clock, how that start drifts.  Each chunk gives an
// upper bound for the start at the moment it was read (its last sample cannot
// have been captured after the chunk was read); the true start is a straight
// line in time below every bound.  The estimate is the highest such line:
// the edge of the bounds' lower hull at the middle of the last minute,
// where prompt reads lie on it all along, else the level of the
// lowest bound (a prompt read and some late ones make a sloped edge too).
// The chunks read with the least delay decide, the others drop out, and the
// estimate stays put as single prompt reads come and go (the lowest bound of
// the last two seconds alone wandered by the spread of the read delays,
// ~10 ms, and moved the picture chosen for a slot by a whole frame now and
// then; a sound server's prompt reads can be a minute apart).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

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
    static constexpr double kWindowMs = 60000.0;
    // A drift beyond this (ms per ms: 1 %) is no sample clock but a burst
    // pattern: the start is then taken as constant, at the lowest bound.
    static constexpr double kLargestDrift = 0.01;
    // How close to the line a bound must lie to count as a prompt read on it.
    static constexpr double kOnLineMs = 0.25;
    // A drift is taken only with prompt reads on its line in each of these
    // parts of the window.
    static constexpr int kSupportParts = 6;
    // Reads closer together than this count as one.
    static constexpr double kMergeMs = 5.0;
    // Reads later than the line by more than this, one after another for
    // this long, mean the device lost time (it was stopped and did not
    // render what it missed): its sound no longer lies on this time line.
    // A sound server that renders the missed time at once hands it over in
    // one burst, whose later reads are back on the line.
    static constexpr double kLostMs = 1000.0;
    static constexpr double kLostForMs = 1000.0;

    // A new time line (the recording's timing starts or restarts); no chunk
    // has been read on it yet.
    void restart(int sampleRate);

    // A chunk of `samples` samples was read at readMs (recording clock, ms).
    // Returns the position of its first sample on this time line.
    std::int64_t add(double readMs, int samples);

    // Capture time (recording clock, ms) of the sample at `position`.
    double timeOf(std::int64_t position) const;
    std::int64_t samplesRead() const { return samplesRead_; }
    // The device lost time: the time line must start again.
    bool lostTime() const { return lateSinceMs_ >= 0.0 && lastReadMs_ - lateSinceMs_ >= kLostForMs; }

private:
    struct Bound {
        double readMs;
        double originMs;   // capture time of position 0 that this chunk allows
    };
    void fit();

    int sampleRate_ = 0;
    std::int64_t samplesRead_ = 0;
    std::deque<Bound> bounds_;   // the window's bounds, one per read time
    std::vector<Bound> hull_;    // scratch: their lower hull
    // The fitted start: originMs at readMs = lineAtMs_ is lineOriginMs_.
    double lineAtMs_ = 0.0;
    double lineOriginMs_ = 0.0;
    double slope_ = 0.0;
    double lastReadMs_ = 0.0;
    double lateSinceMs_ = -1.0;  // the first of the reads late ever since, or -1
};

}  // namespace tavrisk
