/*
 * Keeps a base time and the steady instant it belongs to under one lock; read() turns a steady
 * timestamp into recording milliseconds and, when set() was given no instant, fixes the zero at
 * the first time read.
 */
#include "engine/RecordingClock.h"

namespace tavrisk {

void RecordingClock::set(std::int64_t ms, std::optional<std::int64_t> atSteadyNs) {
    auto state = state_.lock();
    state->baseMs = ms;
    state->anchored = atSteadyNs.has_value();
    state->zeroNs = atSteadyNs.value_or(0);
}

RecordingClock::Reading RecordingClock::read(std::int64_t takenNs) {
    auto state = state_.lock();
    if (!state->anchored) {
        state->zeroNs = takenNs;
        state->anchored = true;
    }
    const std::int64_t sinceZero = takenNs - state->zeroNs;
    // E.g. base 500 with takenNs 2,500,000 past zero: ms 502, exactMs 502.5.
    return {state->baseMs + sinceZero / 1000000, double(state->baseMs) + double(sinceZero) / 1e6};
}

std::optional<std::int64_t> RecordingClock::zeroNs() const {
    return state_.with([](const State& s) { return s.anchored ? std::optional<std::int64_t>(s.zeroNs) : std::nullopt; });
}

}  // namespace tavrisk
