#include "recording/TickDecision.h"

namespace tavrisk {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kMaxIdleSeconds = 20;
constexpr std::int64_t kMsPerHour = 3'600'000;

// A lost file ends the recording at once: a new file would be lost the same
// way.  A full disk or a write error gets the watchdog's one restart into a
// new file; if that one cannot be written either, the recording ends instead
// of opening a new empty file every few seconds.
bool outputFaultStops(const TickFacts& f) {
    if (f.streamMode || f.switching)
        return false;
    return f.outputLost || (f.outputUnwritable && f.outputFaultRestarted);
}

// Only the current file counts.  It is cut one megabyte before the limit:
// the file still grows after the decision (the rest of the tick, the packets
// under way, the trailer).  A limit of one megabyte has no megabyte to give,
// and cutting "at 0 MB" would cut every new file at once, a new file every
// few seconds for ever; it gives a tenth of itself instead.
double sizeSplitThresholdMB(int limitMB) {
    return limitMB >= 2 ? limitMB - 1.0 : limitMB * 0.9;
}

bool sizeLimitReached(const TickFacts& f) {
    const double megabytes = double(f.currentFileBytes / 1024) / 1024.0;
    return f.splitBySize && f.maxSingleFileSizeMB >= 1 && megabytes >= sizeSplitThresholdMB(f.maxSingleFileSizeMB);
}

TickAction timeAction(const TickFacts& f) {
    // A limit below one hour never reaches this far (the start resets it);
    // were it to, it would split every file the moment it began.
    if (!f.splitByTime || f.maxSingleFileTimeHours < 1 || f.segmentRecordedMs / kMsPerHour < f.maxSingleFileTimeHours)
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

TickAction decideStall(const TickFacts& f) {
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

TickAction decideTick(const TickFacts& f) {
    if (!f.recording)
        return TickAction::None;
    if (outputFaultStops(f))
        return TickAction::StopOutputFault;
    const TickAction stall = decideStall(f);
    if (stall != TickAction::None || f.streamMode)
        return stall;
    if (f.endTimeEnabled && f.nowSecsSinceEpoch >= f.endSecsSinceEpoch)
        return TickAction::ScheduledStop;
    if (sizeLimitReached(f))
        return TickAction::SizeSplit;
    return timeAction(f);
}

}  // namespace tavrisk
