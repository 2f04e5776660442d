#include "session/SessionExit.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/LitAreaWatch.h"
#include "session/RecordingSession.h"

#include <atomic>
#include <cstdlib>

namespace tavrisk {
namespace {

std::atomic<RecordingSession*> exitingSession{nullptr};

void finishOnExit() {
    RecordingSession* session = exitingSession.exchange(nullptr);
    if (session)
        session->finishBeforeExit();
}

}  // namespace

void finishRecordingAtExit(RecordingSession* session) {
    // Registered at the first call, which comes after the application object
    // and the run log exist: exit() runs this before their statics go.
    static const bool registered = std::atexit(finishOnExit) == 0;
    (void)registered;
    exitingSession = session;
}

void RecordingSession::finishBeforeExit() {
    if (connecting_) {
        // A stream start still reaching its server has recorded nothing.
        connecting_.reset();
        dropFailedWorkers();
        state_ = SessionState::Stopped;
    }
    if (isRunning(state_) && state_ != SessionState::Scheduled) {
        logLine(kError, "程序即将退出, 结束正在进行的录制");
        evidence_.noteStopReason(QStringLiteral("program exiting"));
        noteRunFailure(QStringLiteral("the program is being ended while recording; the recording was closed early"));
        if (videoInput_)
            videoInput_->requestStop();
        if (audioEnabled_ && audioInput_)
            audioInput_->requestStop();
        // exit() has already taken down statics the toolkit made late (its
        // text layout among them): the summary, which draws text, is left out.
        endingProcess_ = true;
        const CompletionAction action =
            outputMode_ == OutputMode::File ? makeReportAction(recordedMsNow()) : CompletionAction();
        litAreaWatch_.reset();
        state_ = SessionState::Stopped;
        // Here and now: no thread started from here would be waited for.
        finishWorkers(false, videoInput_, audioEnabled_ ? audioInput_ : nullptr, encoder_, action);
    }
    joinFinishingThreads();
}

}  // namespace tavrisk
