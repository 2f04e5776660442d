// The end-of-recording action of a file-mode stop.
#include "session/RecordingSession.h"

namespace tavrisk {

RecordingSession::CompletionAction RecordingSession::makeReportAction(std::int64_t totalMs) {
    FinishedRecording done;
    done.serial = recordingSerial;
    done.lastPath = outputPath;
    done.fileCount = segmentNumber;
    done.closedSegmentsKB = closedSegmentsKB;
    done.totalRecordedMs = totalMs;
    done.pauseText = pauseLog;
    done.startText = startText;
    // The writer is copied now: the session may be re-wired before the
    // finishing thread gets to it.  The session itself outlives the thread
    // (its destructor joins the finishing threads).
    return [writer = reportWriter, this, done] {
        if (writer)
            writer(*this, done);
    };
}

}  // namespace tavrisk
