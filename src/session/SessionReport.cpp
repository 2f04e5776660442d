// The end-of-recording action of a file-mode stop.
#include "session/RecordingSession.h"

#include "platform/FileManager.h"
#include "engine/Encoder.h"
#include "session/HashReport.h"

namespace tavrisk {

void writeRecordingReport(RecordingSession& session, const FinishedRecording& done) {
    showInFileManager(done.lastPath);
    HashReportValues values;
    values.serial = done.serial;
    values.lastPath = done.lastPath;
    values.fileCount = done.fileCount;
    values.closedSegmentsKB = done.closedSegmentsKB;
    values.totalRecordedMs = done.totalRecordedMs;
    values.pauseLog = done.pauseText;
    values.startText = done.startText;
    values.filePaths = done.filePaths;
    values.unfinishedFiles = [&session, serial = done.serial] {
        std::lock_guard<std::mutex> guard(session.hashLock);
        return session.unfinishedFiles.value(serial);
    };
    hashFile(session.segmentHashes, session.hashLock, done.serial, done.lastPath, done.fileCount,
             true, values);
}

RecordingSession::CompletionAction RecordingSession::makeReportAction(std::int64_t totalMs) {
    FinishedRecording done;
    done.serial = recordingSerial;
    done.lastPath = outputPath;
    done.fileCount = segmentNumber;
    done.closedSegmentsKB = closedSegmentsKB;
    done.totalRecordedMs = totalMs;
    done.pauseText = pauseLog;
    done.startText = startText;
    done.filePaths = segmentPaths;
    // The writer is copied now: the session may be re-wired before the
    // finishing thread gets to it.  The session itself outlives the thread
    // (its destructor joins the finishing threads).
    return [writer = reportWriter, this, done, written = encoder] {
        if (written && !written->outputComplete())
            noteUnfinishedFile(done.serial, done.lastPath);
        if (writer)
            writer(*this, done);
    };
}

void RecordingSession::noteUnfinishedFile(int serial, const QString& path) {
    std::lock_guard<std::mutex> guard(hashLock);
    unfinishedFiles[serial] << path;
}

}  // namespace tavrisk
