// The inside of a Recording, shared by its source files only.
#pragma once

#include "recording/ClockNotes.h"
#include "recording/InputGapNotes.h"
#include "recording/Recording.h"
#include "engine/WorkerThread.h"
#include "platform/LitAreaWatch.h"

#include <vector>

namespace tavrisk {

struct Recording::Workers {
    std::shared_ptr<RawVideoCapture> video;
    std::shared_ptr<RawAudioCapture> audio;  // empty without sound
    std::shared_ptr<Encoder> encoder;
};

// Everything the controlling thread, the supervisor and the finishing
// threads share (Recording::state_).
struct Recording::State {
    enum class Phase { Idle, Connecting, Running, Ended };
    Phase phase = Phase::Idle;
    bool failed = false;
    bool paused = false;
    Workers workers;
    bool audioEnabled = false;
    RecordingSettings limits;  // the split limits, changeable while it runs
    bool endTimeEnabled = false;
    QDateTime endTime;

    // Its files.
    QString currentPath;
    QString splitBase;
    int fileNumber = 1;
    std::int64_t closedKB = 0;
    QStringList files;
    // A file that could not be written gets one restart; a second fault ends it.
    bool outputFaultRestarted = false;

    // Its time (steady ns for run starts, ms for durations).
    std::int64_t totalMs = 0;
    std::int64_t fileMs = 0;
    std::int64_t totalRunStart = 0;
    std::int64_t fileRunStart = 0;
    QString startText;
    QString pauseText;
    ClockReading startClocks;

    // A switch holds `switching` until its new workers have run 3 seconds.
    bool switching = false;
    std::int64_t settleDeadline = 0;

    std::int64_t writeTimeAtOpen = 0;
    bool firstFrame = false;
    bool soundMissing = false;

    // Threads closing the files of switches, and what they found.
    std::vector<WorkerThread> finishers;
    QMap<QString, QString> digests;
    QStringList unfinished;
};

// What only the supervisor thread looks at (and start() before it runs).
struct AreaWatch {
    QDateTime hiddenSince;  // invalid while the area is on the screen and lit
    bool frozen = false;    // part of it left the screen in that interval
    bool unlit = false;     // part of it is on no lit monitor now
    std::unique_ptr<LitAreaWatch> lit;  // X displays only
    QStringList notes;
    InputGapNotes gaps;
};

}  // namespace tavrisk
