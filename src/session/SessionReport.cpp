// The end of a file recording: its result and what the session fixed at its
// start become the report writer's FinishedRecording.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "platform/FileManager.h"
#include "session/HashReport.h"
#include "session/SessionEvidence.h"
#include "session/SessionSummary.h"

namespace tavrisk {

void writeRecordingReport(RecordingSession& session, const FinishedRecording& done) {
    if (done.showFolder)
        showInFileManager(done.lastPath);
    HashReportValues values;
    values.serial = done.serial;
    values.lastPath = done.lastPath;
    values.fileCount = done.fileCount;
    values.closedSegmentsKB = done.closedSegmentsKB;
    values.totalRecordedMs = done.totalRecordedMs;
    values.pauseLog = done.pauseText;
    values.notes = done.notes;
    values.startText = done.startText;
    values.filePaths = done.filePaths;
    values.seal = done.seal;
    values.unfinishedFiles = [&session, serial = done.serial] { return session.unfinishedFiles(serial); };
    session.hashRecordedFile(done.serial, done.lastPath, done.fileCount, true, values);
    writeRecordingSummary(session, done);
}

void RecordingSession::finishRecording(const FinishedRecording& fixed, const RecordingResult& result,
                                       const std::shared_ptr<SessionEvidence>& evidence, const ReportWriter& writer) {
    {
        std::lock_guard<std::mutex> guard(hashLock);
        segmentHashes[fixed.serial] = result.digests;
        unfinishedFiles_[fixed.serial] = result.unfinished;
    }
    FinishedRecording done = fixed;
    done.lastPath = result.lastPath;
    done.fileCount = result.files.isEmpty() ? 1 : int(result.files.size());
    done.closedSegmentsKB = result.closedFilesKB;
    done.totalRecordedMs = result.recordedMs;
    done.pauseText = result.pauseText;
    done.startText = result.startText;
    done.filePaths = result.files;
    done.notes = result.notes;
    // exit() has already taken down statics the toolkit made late (its text
    // layout among them): the summary, which draws text, is left out then.
    done.pdfSummary = fixed.pdfSummary && !endingProcess_;
    // Every file is closed and every line of the recording is in its log.
    done.seal = evidence->endForReport();
    if (writer)
        writer(*this, done);
}

QStringList RecordingSession::unfinishedFiles(int serial) const {
    std::lock_guard<std::mutex> guard(hashLock);
    return unfinishedFiles_.value(serial);
}

QMap<QString, QString> RecordingSession::fileDigests(int serial) const {
    std::lock_guard<std::mutex> guard(hashLock);
    return segmentHashes.value(serial);
}

QString RecordingSession::hashRecordedFile(int serial, const QString& path, int expectedFiles, bool last,
                                           const HashReportValues& values) {
    return hashFile(segmentHashes, hashLock, serial, path, expectedFiles, last, values);
}

}  // namespace tavrisk
