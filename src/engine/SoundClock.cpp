#include "engine/SoundClock.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavrisk {
namespace {

// Positive when b lies to the left of the way from o to a.
double turn(const double ox, const double oy, const double ax, const double ay, const double bx, const double by) {
    return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

}  // namespace

void SoundClock::restart(int sampleRate) {
    sampleRate_ = sampleRate;
    samplesRead_ = 0;
    bounds_.clear();
    lineAtMs_ = lineOriginMs_ = slope_ = lastReadMs_ = 0.0;
    lateSinceMs_ = -1.0;
}

std::int64_t SoundClock::add(double readMs, int samples) {
    const std::int64_t first = samplesRead_;
    samplesRead_ += samples;
    if (sampleRate_ <= 0)
        return first;
    const double origin = readMs - double(samplesRead_) * 1000.0 / sampleRate_;
    const bool late = !bounds_.empty() && origin - (lineOriginMs_ + slope_ * (readMs - lineAtMs_)) > kLostMs;
    if (!late)
        lateSinceMs_ = -1.0;
    else if (lateSinceMs_ < 0.0)
        lateSinceMs_ = readMs;
    // Chunks read at one moment (or within a few ms: a device of short
    // chunks): the last of them bounds the start tightest.
    if (!bounds_.empty() && readMs - bounds_.back().readMs < kMergeMs)
        bounds_.back().originMs = std::min(bounds_.back().originMs, origin);
    else
        bounds_.push_back({readMs, origin});
    lastReadMs_ = std::max(lastReadMs_, readMs);
    while (bounds_.size() > 1 && bounds_.front().readMs < lastReadMs_ - kWindowMs)
        bounds_.pop_front();
    fit();
    return first;
}

void SoundClock::fit() {
    hull_.clear();
    double sumMs = 0.0;
    const Bound* lowest = &bounds_.front();
    for (const Bound& b : bounds_) {
        sumMs += b.readMs;
        if (b.originMs < lowest->originMs)
            lowest = &b;
        while (hull_.size() >= 2) {
            const Bound& o = hull_[hull_.size() - 2];
            const Bound& a = hull_.back();
            if (turn(o.readMs, o.originMs, a.readMs, a.originMs, b.readMs, b.originMs) > 0.0)
                break;
            hull_.pop_back();
        }
        hull_.push_back(b);
    }
    // The line below all bounds that lies highest on average is the hull's
    // edge at their mean time.
    const double meanMs = sumMs / double(bounds_.size());
    std::size_t edge = 0;
    while (edge + 2 < hull_.size() && hull_[edge + 1].readMs < meanMs)
        ++edge;
    slope_ = 0.0;
    lineAtMs_ = lowest->readMs;
    lineOriginMs_ = lowest->originMs;
    if (hull_.size() < 2)
        return;
    const Bound& from = hull_[edge];
    const Bound& to = hull_[edge + 1];
    const double slope = (to.originMs - from.originMs) / (to.readMs - from.readMs);
    if (std::abs(slope) > kLargestDrift)
        return;
    // Two bounds make a line whatever the clock does (a prompt read and a
    // late one); a drift shows as prompt reads on it all along the window.
    const double spanMs = lastReadMs_ - bounds_.front().readMs;
    if (spanMs <= 0.0)
        return;
    bool supported[kSupportParts] = {};
    for (const Bound& b : bounds_) {
        if (b.originMs - (from.originMs + slope * (b.readMs - from.readMs)) > kOnLineMs)
            continue;
        const int part = std::min(kSupportParts - 1, int((b.readMs - bounds_.front().readMs) / spanMs * kSupportParts));
        supported[part] = true;
    }
    if (std::count(std::begin(supported), std::end(supported), true) < kSupportParts)
        return;
    slope_ = slope;
    lineAtMs_ = from.readMs;
    lineOriginMs_ = from.originMs;
}

double SoundClock::timeOf(std::int64_t position) const {
    if (bounds_.empty() || sampleRate_ <= 0)
        return 0.0;
    const double origin = lineOriginMs_ + slope_ * (lastReadMs_ - lineAtMs_);
    return origin + double(position) * 1000.0 / sampleRate_;
}

}  // namespace tavrisk
