// One recording as the user sees it: the start operations that pick what to
// record, the texts and icons of the bar and the tray, the boxes, and the
// report of each finished recording.  Lives on the GUI thread; its user
// interface effects go through SessionView.  The recording itself (its
// inputs, encoder, files, splits, restarts and threads) is a Recording,
// whose events come back here through the GUI thread's queue.
#pragma once

#include "base/OutputMode.h"
#include "recording/Recording.h"
#include "session/HashReport.h"
#include "session/SessionSettings.h"
#include "session/SessionState.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrisk {

class SessionView;
class SessionEvidence;

// What the end of a file-mode recording hands to the report writer; fixed at
// the stop, so a recording started meanwhile changes none of it.
struct FinishedRecording {
    int serial = 0;
    QString lastPath;
    int fileCount = 1;
    std::int64_t closedSegmentsKB = 0;
    std::int64_t totalRecordedMs = 0;
    QString pauseText;
    QString startText;
    QStringList filePaths;  // every file of the recording, in the order written
    QStringList notes;  // the wall clock set, the machine asleep, the area off screen
    std::shared_ptr<ReportSeal> seal;  // the audit log, signatures, timestamp
    bool showFolder = true;  // the file manager shows the last file
    bool pdfSummary = true;  // "<last file>.pdf" beside the report
    int pdfThumbnailSeconds = 0;  // 0: as many as 20 pages hold
    QRect captureRect;
    QString screenText;  // the screen(s) the area lay on
};

class RecordingSession : public QObject {
    Q_OBJECT
signals:
    // The recording's first frame is in its file (GUI thread).
    void firstFrameIn();

public:
    using HashTable = QMap<int, QMap<QString, QString>>;

    explicit RecordingSession(SessionView& view, QObject* parent = nullptr);
    ~RecordingSession() override;

    // Start operations (GUI thread; callers only use them while not running).
    void recordScreen(unsigned index);
    void recordAllScreens();
    void recordRegion(const QRect& region);
    void startRecording(const QRect& rect);

    void pauseRecording();
    void resumeRecording();
    void stopRecording();

    void makeDefaultFileName();
    void checkRecordRanges();

    // Waits until every finished recording has closed its files and written
    // its report (program exit), and lets them go.
    void joinFinishingThreads();
    // The process is ending under a running recording: closes its file and
    // writes its report, touching no window, and notes the run as failed.
    // Then waits for every pending report.
    void finishBeforeExit();

    // The total recorded so far, pauses excluded.
    std::int64_t recordedMsNow() const;

    // Hook run at the start of startRecording (stops a scheduled countdown).
    void setBeforeStartHook(std::function<void()> hook) { beforeStartHook_ = std::move(hook); }
    // Runs on the recording's supervisor thread once the last file is
    // closed: shows the file, hashes the recording's files and writes the
    // report.
    using ReportWriter = std::function<void(RecordingSession&, const FinishedRecording&)>;
    void setReportWriter(ReportWriter writer) { reportWriter_ = std::move(writer); }
    const ReportWriter& reportWriter() const { return reportWriter_; }

    // The settings of the next start; changed between recordings (and by a
    // settings dialog applied while idle).  The split limits of a running
    // recording follow.
    const SessionSettings& settings() const { return settings_; }
    void setSettings(const SessionSettings& settings);
    OutputMode outputMode() const { return outputMode_; }
    void setOutputMode(OutputMode mode) { outputMode_ = mode; }
    // The file being written (file mode); before a start, the name it starts from.
    QString outputPath() const;
    void setOutputPath(const QString& path) { outputPath_ = path; }
    bool commandLineMode() const { return commandLineMode_; }
    void setCommandLineMode(bool on) { commandLineMode_ = on; }
    bool recordLayered() const { return recordLayered_; }
    void setRecordLayered(bool on) { recordLayered_ = on; }
    bool regionRecording() const { return regionRecording_; }
    // Set by whoever starts a region recording; a stop clears it.
    void setRegionRecording(bool on) { regionRecording_ = on; }
    // Scheduled start and end: set by the settings dialog, armed by the
    // scheduler, cleared by every stop.
    bool beginTimeEnabled() const { return beginTimeEnabled_; }
    const QDateTime& beginTime() const { return beginTime_; }
    void setScheduledBegin(bool enabled, const QDateTime& begin = QDateTime());
    bool endTimeEnabled() const { return endTimeEnabled_; }
    const QDateTime& endTime() const { return endTime_; }
    void setScheduledEnd(bool enabled, const QDateTime& end = QDateTime());
    // An armed schedule waits in `Scheduled`; disarming returns to idle.
    // Only between recordings.
    void setScheduleArmed(bool armed);

    SessionState state() const { return state_; }
    bool audioEnabled() const;
    int segmentNumber() const;
    int recordingSerial() const { return recordingSerial_; }
    // The recorded time at the last pause (or 0): the running part is added
    // by recordedMsNow.
    std::int64_t recordedMsAtPause() const;
    QString pauseLog() const;
    QString startText() const;
    // A file switch is under way, or its new workers have not yet settled.
    bool switching() const;
    bool switchSettling() const;
    // True once the first frame is in the file, or when nothing records.
    bool firstFrameWritten() const;
    // The running recording's workers (tests look at them).
    std::shared_ptr<Encoder> currentEncoder() const;
    std::shared_ptr<RawVideoCapture> currentVideoInput() const;
    std::shared_ptr<RawAudioCapture> currentAudioInput() const;
    // The encoder's last-write time (steady ns), 0 without an encoder: it
    // moves once the first frame is in the file.
    std::int64_t encoderLastWriteTime() const;
    // Finished recordings still closing files or writing their report.
    bool hasFinishingThreads() const;
    // The digests recorded for one recording (file name -> SHA-256), once
    // its files are closed.
    QMap<QString, QString> fileDigests(int serial) const;
    // The files of a recording that could not be finished.
    QStringList unfinishedFiles(int serial) const;
    // The report writer's hashing: the last file's digest (computed when the
    // recording ended) and the report from `values`.
    QString hashRecordedFile(int serial, const QString& path, int expectedFiles, bool last,
                             const HashReportValues& values = {});

    // Tests of controls that only look at the state, with no recording behind it.
    void setStateForTest(SessionState state) { state_ = state; }
    // Tests: the current file began `ns` earlier than it did.
    void backdateSegmentStart(std::int64_t ns);

private:
    void statusTick();
    void blinkTick();
    void refreshFileName();
    void setStartButtonMode(int mode, const QString& pausedToolTip = QString());
    void showTrayRecordingToolTip();
    void failStart();
    void presentRecording();

    // The start.
    RecordingSetup setupFor(const QRect& rect);
    void showStartFailure(const StartOutcome& outcome);
    // The end of a file recording, on its supervisor thread.
    void finishRecording(const FinishedRecording& fixed, const RecordingResult& result,
                         const std::shared_ptr<SessionEvidence>& evidence, const ReportWriter& writer);
    // A recording's event, on the GUI thread.
    void onEvent(int serial, const RecordingEvent& event);
    void onSwitchFailed(const RecordingEvent& event);
    void onAutoStopped(TickAction action);
    // Lets the current recording go to the finishing ones.
    void releaseRecording();
    void dropEndedRecordings();

    QTimer statusTimer;
    QTimer blinkTimer;

    SessionView& view;
    SessionSettings settings_;
    std::function<void()> beforeStartHook_;
    ReportWriter reportWriter_;

    // What the recording is.
    SessionState state_ = SessionState::Idle;
    OutputMode outputMode_ = OutputMode::File;
    QRect captureRect_;
    int recordingSerial_ = 0;
    bool commandLineMode_ = false;
    bool regionRecording_ = false;
    bool recordLayered_ = false;
    bool beginTimeEnabled_ = false;
    QDateTime beginTime_;
    bool endTimeEnabled_ = false;
    QDateTime endTime_;
    QString outputPath_;

    // What the recordings' ends found: digests and unfinished files per
    // recording serial, under hashLock.
    HashTable segmentHashes;
    QMap<int, QStringList> unfinishedFiles_;
    mutable std::mutex hashLock;

    bool blinkBlank_ = false;
    // finishBeforeExit runs inside exit(): the report is written, no summary.
    std::atomic<bool> endingProcess_{false};

    // The running recording, and the ones that stopped and still finish
    // (their destructors join their threads).  Last: they go first.
    std::shared_ptr<SessionEvidence> evidence_;
    std::unique_ptr<Recording> recording_;
    std::vector<std::unique_ptr<Recording>> finishing_;
};

// The report of a finished file recording: the file manager on the last
// file, then the hashes and the report beside it (the default reportWriter).
void writeRecordingReport(RecordingSession& session, const FinishedRecording& done);

}  // namespace tavrisk
