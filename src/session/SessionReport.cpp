// The end-of-recording action of a file-mode stop.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "platform/FileManager.h"
#include "engine/Encoder.h"
#include "platform/Clock.h"
#include "session/HashReport.h"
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

RecordingSession::CompletionAction RecordingSession::makeReportAction(std::int64_t totalMs) {
    FinishedRecording done;
    done.serial = recordingSerial_;
    done.lastPath = outputPath_;
    done.fileCount = segmentNumber_;
    done.closedSegmentsKB = closedSegmentsKB_;
    done.totalRecordedMs = totalMs;
    done.pauseText = pauseLog_;
    done.startText = startText_;
    done.showFolder = settings_.showFolder;
    done.pdfSummary = settings_.pdfSummary && !endingProcess_;
    done.pdfThumbnailSeconds = settings_.pdfThumbnailSeconds;
    done.captureRect = captureRect_;
    done.screenText = screensShowing(captureRect_);
    closeOffScreenInterval();
    done.notes = clockNotes(startClocks_, readClocks()) + offScreenNotes_ + inputGaps_.close(wallNow());
    if (soundMissing_)
        done.notes << QString::fromUtf8("警告: 请求录制的声音设备“%1”无效，视频中没有声音").arg(settings_.audioDev);
    for (const QString& note : done.notes)
        logLine(kInfo, note);
    done.filePaths = segmentPaths_;
    done.seal = evidence_.endForReport();
    // The writer is copied now: the session may be re-wired before the
    // finishing thread gets to it.  The session itself outlives the thread
    // (its destructor joins the finishing threads).
    return [writer = reportWriter_, this, done, written = encoder_] {
        if (written && !written->outputComplete())
            noteUnfinishedFile(done.serial, done.lastPath);
        if (writer)
            writer(*this, done);
    };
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

void RecordingSession::noteUnfinishedFile(int serial, const QString& path) {
    std::lock_guard<std::mutex> guard(hashLock);
    unfinishedFiles_[serial] << path;
}

}  // namespace tavrisk
