// What one status tick should do, decided from plain facts and nothing else:
// the watchdog, the scheduled end, the size split, and the time split or the
// automatic stop after a set duration, in that order, the first that applies
// winning.  Acting on the decision (logging, tray messages, switching files,
// stopping) is the session's; keeping the two apart lets the whole rule be
// read and tested as one table.
#pragma once

#include <cstdint>

namespace tavrisk {

enum class TickAction {
    None,
    RestartEncoderStalled,  // the encoder gave up on a write or wrote nothing for too long
    RestartVideoStalled,
    RestartAudioStalled,
    ScheduledStop,
    SizeSplit,
    TimeSplit,
    DurationStop,
};

// A worker that is absent has no idle time.
constexpr std::int64_t kNoWorker = -1;

struct TickFacts {
    bool recording = false;
    bool streamMode = false;
    bool switching = false;  // a file switch runs or its new workers still settle

    bool encoderGaveUp = false;
    std::int64_t encoderIdleNs = kNoWorker;
    std::int64_t videoIdleNs = kNoWorker;
    std::int64_t audioIdleNs = kNoWorker;  // kNoWorker when the recording has no sound

    bool endTimeEnabled = false;
    std::int64_t nowSecsSinceEpoch = 0;
    std::int64_t endSecsSinceEpoch = 0;

    bool splitBySize = false;
    std::int64_t currentFileBytes = 0;
    int maxSingleFileSizeMB = 1024;

    bool splitByTime = false;
    std::int64_t segmentRecordedMs = 0;  // pauses excluded, since the last file switch
    int maxSingleFileTimeHours = 12;
    bool reachTimeStop = false;
    bool commandLineMode = false;
};

TickAction decideTick(const TickFacts& facts);

// More than 20 whole seconds without activity.
bool stalled(std::int64_t idleNs);

}  // namespace tavrisk
