#include "session/SessionExit.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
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
    if (recording_ && isRunning(state_)) {
        // A stream start still reaching its server has recorded nothing.
        if (!recording_->status().connecting) {
            logLine(kError, "程序即将退出, 结束正在进行的录制");
            noteRunFailure(
                QStringLiteral("the program is being ended while recording; the recording was closed early"));
        }
        // The recording's own threads close the file and write the report
        // (without the summary, see finishRecording) while this one waits.
        endingProcess_ = true;
        recording_->stop(QStringLiteral("program exiting")).wait();
        state_ = SessionState::Stopped;
    }
    joinFinishingThreads();
}

}  // namespace tavrisk
