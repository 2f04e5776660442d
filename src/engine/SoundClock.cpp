#include "engine/SoundClock.h"

namespace tavrisk {

void SoundClock::restart(int sampleRate) {
    sampleRate_ = sampleRate;
    samplesRead_ = 0;
    bounds_.clear();
}

std::int64_t SoundClock::add(double readMs, int samples) {
    const std::int64_t first = samplesRead_;
    samplesRead_ += samples;
    if (sampleRate_ <= 0)
        return first;
    const double origin = readMs - double(samplesRead_) * 1000.0 / sampleRate_;
    // A bound no lower than this newer one can never be the lowest again.
    while (!bounds_.empty() && bounds_.back().originMs >= origin)
        bounds_.pop_back();
    bounds_.push_back({readMs, origin});
    while (bounds_.front().readMs < readMs - kWindowMs)
        bounds_.pop_front();
    return first;
}

double SoundClock::timeOf(std::int64_t position) const {
    if (bounds_.empty() || sampleRate_ <= 0)
        return 0.0;
    return bounds_.front().originMs + double(position) * 1000.0 / sampleRate_;
}

}  // namespace tavrisk
