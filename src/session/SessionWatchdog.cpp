// The stall watchdog: a worker that has delivered nothing for more than 20
// whole seconds, or an encoder that gave up on a write, gets the recording
// restarted into a new file or connection.  Also gathers the facts every
// status tick decides from.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"

#include <QFileInfo>

namespace tavrisk {
namespace {

const char* stallLogLine(TickAction action) {
    switch (action) {
    case TickAction::RestartEncoderStalled: return "编码线程阻塞";
    case TickAction::RestartVideoStalled: return "视频捕获线程阻塞";
    case TickAction::RestartAudioStalled: return "音频捕获线程阻塞";
    default: return nullptr;
    }
}

void gatherOutputFault(const RecordingSession& s, TickFacts& f) {
    if (s.outputMode != OutputMode::File || !s.encoder)
        return;
    const OutputFault fault = s.encoder->outputFault();
    f.outputLost = fault == OutputFault::Lost;
    f.outputUnwritable = fault == OutputFault::NoSpace || fault == OutputFault::WriteError;
    f.outputFaultRestarted = s.outputFaultRestarted;
}

void gatherWorkers(const RecordingSession& s, std::int64_t now, TickFacts& f) {
    if (s.encoder) {
        f.encoderGaveUp = static_cast<bool>(s.encoder->stopRequested);
        f.encoderIdleNs = now - s.encoder->lastWriteTime;
    }
    if (s.videoInput)
        f.videoIdleNs = now - s.videoInput->lastFrameTime;
    if (s.audioEnabled && s.audioInput)
        f.audioIdleNs = now - s.audioInput->lastDataTime;
}

}  // namespace

TickFacts RecordingSession::gatherTickFacts() const {
    TickFacts f;
    const std::int64_t now = steadyNowNs();
    f.recording = state == SessionState::Recording;
    f.streamMode = outputMode != OutputMode::File;
    f.switching = switching;
    gatherOutputFault(*this, f);
    gatherWorkers(*this, now, f);

    f.endTimeEnabled = endTimeEnabled;
    if (endTimeEnabled) {
        f.nowSecsSinceEpoch = wallNow().toSecsSinceEpoch();
        f.endSecsSinceEpoch = endTime.toSecsSinceEpoch();
    }
    f.splitBySize = settings.splitBySize;
    // Only looked at when it can split: a stat every tick is not free.
    if (settings.splitBySize && !f.streamMode)
        f.currentFileBytes = QFileInfo(outputPath).size();
    f.maxSingleFileSizeMB = settings.maxSingleFileSize;
    f.splitByTime = settings.splitByTime;
    f.segmentRecordedMs = segmentRecordedMs + (now - segmentRunStart) / 1'000'000;
    f.maxSingleFileTimeHours = settings.maxSingleFileTime;
    f.reachTimeStop = settings.reachTimeStop;
    f.commandLineMode = commandLineMode;
    return f;
}

bool RecordingSession::logStall(TickAction action) {
    const char* line = stallLogLine(action);
    if (line)
        logLine(kError, line);
    return line != nullptr;
}

bool RecordingSession::checkStall() {
    return logStall(decideStall(gatherTickFacts()));
}

}  // namespace tavrisk
