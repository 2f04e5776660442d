// One recording from start to stop: starting and steering the capture and
// encoding workers, pausing, the status display, file names, and finishing
// the files on threads of their own.  Lives on the GUI thread; its user
// interface effects go through SessionView.
#pragma once

#include "base/OutputMode.h"
#include "session/ClockNotes.h"
#include "session/HashReport.h"
#include "session/InputGapNotes.h"
#include "session/SessionEvidence.h"
#include "engine/WorkerThread.h"
#include "session/SessionSettings.h"
#include "session/SessionState.h"
#include "session/TickDecision.h"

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

class RawVideoCapture;
class RawAudioCapture;
class LitAreaWatch;
class Encoder;
class EncoderConnect;
struct EncoderRequest;
class SessionView;
class GuiCallGate;
struct VideoOpening;
struct AudioOpening;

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
public:
    using CompletionAction = std::function<void()>;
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
    // File switches come with splitting; a stall restart calls it from its
    // own thread.  Returns false when the switch failed and the session stopped.
    bool switchSegment(bool restartCapture);

    void makeDefaultFileName();
    void checkRecordRanges();

    // Waits until every pending report is written (program exit).
    void joinFinishingThreads();
    // The process is ending under a running recording: closes its file and
    // writes its report on the calling thread, touching no window, and notes
    // the run as failed.  Then waits for every pending report.
    void finishBeforeExit();

    // The total recorded so far, pauses excluded.
    std::int64_t recordedMsNow() const;

    // Hook run by every status tick while recording, after the display part
    // (the watchdog, splits and automatic stops hang here).
    void setStatusTickHook(std::function<void()> hook) { statusTickHook_ = std::move(hook); }
    // Hook run at the start of startRecording (stops a scheduled countdown).
    void setBeforeStartHook(std::function<void()> hook) { beforeStartHook_ = std::move(hook); }
    // Runs on the finishing thread once the last file is closed: shows the
    // file, hashes the recording's files and writes the report.
    using ReportWriter = std::function<void(RecordingSession&, const FinishedRecording&)>;
    void setReportWriter(ReportWriter writer) { reportWriter_ = std::move(writer); }
    const ReportWriter& reportWriter() const { return reportWriter_; }

    // The settings of the next start; changed between recordings (and by a
    // settings dialog applied while idle).
    const SessionSettings& settings() const { return settings_; }
    void setSettings(const SessionSettings& settings) { settings_ = settings; }
    OutputMode outputMode() const { return outputMode_; }
    void setOutputMode(OutputMode mode) { outputMode_ = mode; }
    // The file being written (file mode); before a start, the name it starts from.
    const QString& outputPath() const { return outputPath_; }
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
    bool audioEnabled() const { return audioEnabled_; }
    int segmentNumber() const { return segmentNumber_; }
    int recordingSerial() const { return recordingSerial_; }
    // The recorded time at the last pause (or 0): the running part is added
    // by recordedMsNow.
    std::int64_t recordedMsAtPause() const { return totalRecordedMs_; }
    const QString& pauseLog() const { return pauseLog_; }
    const QString& startText() const { return startText_; }
    // A file switch is under way, or its new workers have not yet settled.
    bool switching() const { return switching_; }
    bool switchSettling() const { return switchSettleDeadline_ != 0; }
    std::shared_ptr<Encoder> currentEncoder() const { return encoder_; }
    std::shared_ptr<RawVideoCapture> currentVideoInput() const { return videoInput_; }
    std::shared_ptr<RawAudioCapture> currentAudioInput() const { return audioInput_; }
    // The encoder's last-write time (steady ns), 0 without an encoder: it
    // moves once the first frame is in the file.
    std::int64_t encoderLastWriteTime() const;
    // A packet has reached the file since the recording started or last
    // resumed, or there is no encoder to wait for: a stop before the first
    // one would leave a file with no picture.
    bool firstFrameWritten() const;
    bool hasFinishingThreads() const { return !finishingThreads_.empty(); }
    // The digests recorded so far for one recording (file name -> SHA-256).
    QMap<QString, QString> fileDigests(int serial) const;
    // The files of a recording that could not be finished.
    QStringList unfinishedFiles(int serial) const;
    // Hashes one file of a finished recording into the table (finishing
    // threads); the last one writes the report from `values`.
    QString hashRecordedFile(int serial, const QString& path, int expectedFiles, bool last,
                             const HashReportValues& values = {});

    // Tests of controls that only look at the state, with no recording behind it.
    void setStateForTest(SessionState state) { state_ = state; }
    // Tests: the current file began `ns` earlier than it did.
    void backdateSegmentStart(std::int64_t ns) { segmentRunStart_ -= ns; }

private:
    struct RestartPlan;

    void statusTick();
    void blinkTick();
    // The checks of every status tick after its display part: the watchdog,
    // the scheduled end, the size and time splits and the automatic stop.
    void runAutoChecks();
    // Notices the recorded area leaving the screen or its monitor going
    // dark, and coming back.
    void watchCaptureArea();
    void watchMonitorsUnder(const QRect& rect);
    void noteAreaUnlit(bool unlit);
    void closeOffScreenInterval();
    // Notices an input that stalled while the file goes on without it.
    void watchInputGaps();
    // The sound the user asked for is not in the recording: the report
    // says so, and a command-line run ends with a failure.
    void noteSoundMissing();
    // True when a worker has delivered nothing for more than 20 seconds (or
    // the encoder gave up); logs which one.
    bool checkStall();
    // What the status tick decides from: the workers, the file, the clocks.
    TickFacts gatherTickFacts() const;
    // Logs which worker a Restart... action names; false for any other action.
    static bool logStall(TickAction action);

    bool setupVideoInput(const QRect& rect, bool showMessages);
    bool setupAudioInput(bool showMessages);
    // The GUI-thread half of the set-ups: take the opened input, tell the
    // user, and mark the session failed (and stop it) on a failure.
    bool applyVideoInput(VideoOpening opening, bool showMessages);
    bool applyAudioInput(AudioOpening opening, bool showMessages);

    void refreshFileName();
    void setStartButtonMode(int mode, const QString& pausedToolTip = QString());

    // Runs on a finishing thread: closes the encoder (waiting up to 10 s for
    // its trailer unless abrupt), joins its thread and, when `joinInputs`,
    // the inputs' threads (a stop or restart stops them; a split leaves them
    // running into the next encoder), then runs the completion action.
    static void finishWorkers(bool abrupt, std::shared_ptr<RawVideoCapture> video,
                              std::shared_ptr<RawAudioCapture> audio,
                              std::shared_ptr<Encoder> encoder, CompletionAction completionAction,
                              bool joinInputs = true);
    // Starts a finishing thread; the ones that have ended are joined first.
    void addFinishingThread(std::function<void()> body);

    // Builds the end-of-recording action of a file-mode stop.
    CompletionAction makeReportAction(std::int64_t totalMs);
    // Opens a new encoder on the current inputs and outputPath; in file mode
    // a name that another writer took meanwhile moves the file to the next
    // free name.
    bool openEncoderAtFreeName();
    EncoderRequest encoderRequest() const;
    // A stream's server is reached off the GUI thread; the recording begins
    // when it answers (streamConnected, posted back here).
    void connectStream();
    void streamConnected(int serial);
    // The inputs and the encoder are open: set them running.
    void beginRecording();
    // Starts the stall restart on a thread of its own, owned here.
    void startStallRestart();
    // Notes a file the finishing thread could not finish, for the report.
    void noteUnfinishedFile(int serial, const QString& path);

    QTimer statusTimer;
    QTimer blinkTimer;


    // Sets the stop flag of every current worker; their loops then end.
    void tellWorkersToStop();
    void failStart();
    void dropFailedWorkers();
    bool openEncoder();
    bool startWorkerThreads();
    // Both inputs' clocks read ms from now on.
    void setInputClocks(std::int64_t ms);
    void showTrayRecordingToolTip();
    std::int64_t currentFileSizeKB() const;

    // The status tick's actions.
    void releaseSettledSwitch();
    void act(const TickFacts& facts, TickAction action);
    void stopOnOutputFault();
    void restartStalled(const TickFacts& facts, TickAction action);
    void stopAt(const char* logText, const char* trayText);
    void splitFor(const char* logText);
    void gatherOutputFault(TickFacts& facts) const;
    void gatherWorkers(std::int64_t now, TickFacts& facts) const;

    // File switches and stall restarts.
    void handOverWorkers(bool abrupt);
    void startNewWorkers(bool withInputs);
    void settle();
    void failSwitch(const char* message);
    void closeCurrentFile(bool restartCapture);
    bool splitFile();
    bool stillRecording(int serial) const;
    void abandon(int serial);
    bool beginRestart(RestartPlan& plan);
    bool applyRestartInputs(AudioOpening audio, VideoOpening video, bool videoBox);
    bool installEncoder(std::shared_ptr<Encoder> next, const QString& path);
    bool restart(GuiCallGate& gui);
    // Closes the gates (a stop: restarts under way give up by themselves),
    // or closes them and joins the threads.
    void closeStallRestartGates();
    void cancelStallRestarts();

    SessionView& view;
    SessionSettings settings_;
    std::function<void()> statusTickHook_;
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

    // Its files.
    QString outputPath_;
    QString segmentBase_;
    int segmentNumber_ = 1;
    std::int64_t closedSegmentsKB_ = 0;
    // The files this recording writes, in order (a taken name moves a file
    // to the next free one, so they cannot be derived from the first name).
    QStringList segmentPaths_;
    // This recording was already restarted once because its file could not
    // be written: a second such fault ends it instead of looping.
    bool outputFaultRestarted_ = false;

    // Its time (steady ns for run starts, ms for durations).
    std::int64_t totalRecordedMs_ = 0;
    std::int64_t segmentRecordedMs_ = 0;
    std::int64_t totalRunStart_ = 0;
    std::int64_t segmentRunStart_ = 0;
    std::int64_t elapsedMs_ = 0;
    QString startText_;
    ClockReading startClocks_;
    int outputFileError_ = 0;  // why the last output file could not be created
    QDateTime areaOffScreenSince_;  // invalid while the area is on the screen and lit
    bool areaFrozen_ = false;       // part of it left the screen in that interval
    bool areaUnlit_ = false;        // part of it is on no lit monitor now
    std::unique_ptr<LitAreaWatch> litAreaWatch_;  // X displays only
    QStringList offScreenNotes_;    // this recording's intervals, for the report
    InputGapNotes inputGaps_;       // the stretches an input stalled, for the report
    bool soundMissing_ = false;     // the chosen sound device gave nothing
    QString pauseLog_;

    // Its workers.
    std::shared_ptr<RawVideoCapture> videoInput_;
    std::shared_ptr<RawAudioCapture> audioInput_;
    std::shared_ptr<Encoder> encoder_;
    // A stream start still reaching its server (GUI thread only).
    std::unique_ptr<EncoderConnect> connecting_;
    bool audioEnabled_ = true;
    // Claimed by a file switch until its new workers have settled for 3 s.
    std::atomic<bool> switching_{false};
    // When a finished switch releases `switching_` (steady ns, 0 while none).
    std::atomic<std::int64_t> switchSettleDeadline_{0};

    // What finishing threads write: digests and unfinished files per
    // recording serial, under hashLock.
    HashTable segmentHashes;
    QMap<int, QStringList> unfinishedFiles_;
    mutable std::mutex hashLock;
    // Threads closing files of this or earlier recordings (GUI thread only).
    std::vector<WorkerThread> finishingThreads_;
    // The stall restarts: each does its device work on its own thread and
    // reaches the session only through its gate (closed when the session
    // stops or goes, so a restart never waits on a GUI thread that waits for
    // it).  Joined once ended, and all at destruction.
    struct StallRestart {
        std::shared_ptr<GuiCallGate> gate;
        WorkerThread thread;
    };
    std::vector<StallRestart> stallRestarts_;

    bool blinkBlank_ = false;
    // The audit log of the recording and the seal of its report.
    SessionEvidence evidence_;
    // finishBeforeExit runs inside exit(): the report is written, no summary.
    bool endingProcess_ = false;
};

// The report of a finished file recording: the file manager on the last
// file, then the hashes and the report beside it (the default reportWriter).
void writeRecordingReport(RecordingSession& session, const FinishedRecording& done);

}  // namespace tavrisk
