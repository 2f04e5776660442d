// The stall watchdog: a worker that has delivered nothing for more than 20
// whole seconds, or an encoder that gave up on a write, gets the recording
// restarted into a new file or connection.  Also gathers the facts every
// status tick decides from.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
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

}  // namespace

void RecordingSession::gatherOutputFault(TickFacts& f) const {
    if (outputMode_ != OutputMode::File || !encoder_)
        return;
    const OutputFault fault = encoder_->outputFault();
    f.outputLost = fault == OutputFault::Lost;
    f.outputUnwritable = fault == OutputFault::NoSpace || fault == OutputFault::WriteError;
    f.outputFaultRestarted = outputFaultRestarted_;
}

void RecordingSession::gatherWorkers(std::int64_t now, TickFacts& f) const {
    if (encoder_) {
        f.encoderGaveUp = encoder_->stopRequested();
        f.encoderIdleNs = now - encoder_->lastWriteTime();
    }
    if (videoInput_)
        f.videoIdleNs = now - videoInput_->lastFrameTime();
    if (audioEnabled_ && audioInput_)
        f.audioIdleNs = now - audioInput_->lastDataTime();
}

TickFacts RecordingSession::gatherTickFacts() const {
    TickFacts f;
    const std::int64_t now = steadyNowNs();
    f.recording = state_ == SessionState::Recording;
    f.streamMode = outputMode_ != OutputMode::File;
    f.switching = switching_;
    gatherOutputFault(f);
    gatherWorkers(now, f);

    f.endTimeEnabled = endTimeEnabled_;
    if (endTimeEnabled_) {
        f.nowSecsSinceEpoch = wallNow().toSecsSinceEpoch();
        f.endSecsSinceEpoch = endTime_.toSecsSinceEpoch();
    }
    f.splitBySize = settings_.splitBySize;
    // Only looked at when it can split: a stat every tick is not free.
    if (settings_.splitBySize && !f.streamMode)
        f.currentFileBytes = QFileInfo(outputPath_).size();
    f.maxSingleFileSizeMB = settings_.maxSingleFileSize;
    f.splitByTime = settings_.splitByTime;
    f.segmentRecordedMs = segmentRecordedMs_ + (now - segmentRunStart_) / 1'000'000;
    f.maxSingleFileTimeHours = settings_.maxSingleFileTime;
    f.reachTimeStop = settings_.reachTimeStop;
    f.commandLineMode = commandLineMode_;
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
