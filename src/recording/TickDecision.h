// What one status tick should do, decided from plain facts and nothing else:
// a file that cannot be written any more, the watchdog, the scheduled end, the size split, and the time split or the
// automatic stop after a set duration, in that order, the first that applies
// winning.  Acting on the decision (logging, switching files, stopping) is
// the recording's supervisor's; keeping the two apart lets the whole rule be
// read and tested as one table.
#pragma once

#include <cstdint>

namespace tavrisk {

enum class TickAction {
    None,
    StopOutputFault,        // the file was lost, or still cannot be written after its one restart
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

    // The encoder's file (file mode only): lost (deleted or renamed away), or
    // refusing writes (full disk, write error); and whether this recording
    // already had its one restart for such a fault.
    bool outputLost = false;
    bool outputUnwritable = false;
    bool outputFaultRestarted = false;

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

// The watchdog's part alone: a Restart... action or None, whatever the state.
TickAction decideStall(const TickFacts& facts);

// More than 20 whole seconds without activity.
bool stalled(std::int64_t idleNs);

}  // namespace tavrisk
