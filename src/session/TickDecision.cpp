#include "session/TickDecision.h"

namespace tavrisk {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kMaxIdleSeconds = 20;
constexpr std::int64_t kMsPerHour = 3'600'000;

TickAction stallAction(const TickFacts& f) {
    // New workers of a switch are left alone until they have settled.
    if (f.switching)
        return TickAction::None;
    if (f.encoderIdleNs != kNoWorker && (f.encoderGaveUp || stalled(f.encoderIdleNs)))
        return TickAction::RestartEncoderStalled;
    if (stalled(f.videoIdleNs))
        return TickAction::RestartVideoStalled;
    if (stalled(f.audioIdleNs))
        return TickAction::RestartAudioStalled;
    return TickAction::None;
}

bool sizeLimitReached(const TickFacts& f) {
    // Only the current file counts; it is cut one megabyte before the limit.
    const double megabytes = double(f.currentFileBytes / 1024) / 1024.0;
    return f.splitBySize && megabytes >= f.maxSingleFileSizeMB - 1;
}

TickAction timeAction(const TickFacts& f) {
    if (!f.splitByTime || f.segmentRecordedMs / kMsPerHour < f.maxSingleFileTimeHours)
        return TickAction::None;
    // A command-line run or a scheduled end decides the end itself: the
    // duration only splits there.
    if (!f.reachTimeStop || f.endTimeEnabled || f.commandLineMode)
        return TickAction::TimeSplit;
    return TickAction::DurationStop;
}

}  // namespace

bool stalled(std::int64_t idleNs) {
    // Whole seconds, so 20.9 s of silence is still "20" and not a stall.
    return idleNs != kNoWorker && idleNs / kNsPerSecond > kMaxIdleSeconds;
}

TickAction decideTick(const TickFacts& f) {
    if (!f.recording)
        return TickAction::None;
    const TickAction stall = stallAction(f);
    if (stall != TickAction::None || f.streamMode)
        return stall;
    if (f.endTimeEnabled && f.nowSecsSinceEpoch >= f.endSecsSinceEpoch)
        return TickAction::ScheduledStop;
    if (sizeLimitReached(f))
        return TickAction::SizeSplit;
    return timeAction(f);
}

}  // namespace tavrisk
