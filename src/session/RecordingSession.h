// One recording from start to stop: starting and steering the capture and
// encoding workers, pausing, the status display, file names, and finishing
// the files on threads of their own.  Lives on the GUI thread; its user
// interface effects go through SessionView.
#pragma once

#include "app/OutputMode.h"
#include "session/HashReport.h"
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
class Encoder;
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

    void statusTick();
    void blinkTick();
    // The checks of every status tick after its display part: the watchdog,
    // the scheduled end, the size and time splits and the automatic stop.
    void runAutoChecks();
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

    void makeDefaultFileName();
    void refreshFileName();
    void setStartButtonMode(int mode, const QString& pausedToolTip = QString());
    void checkRecordRanges();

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
    std::function<void()> statusTickHook;
    // Hook run at the start of startRecording (stops a scheduled countdown).
    std::function<void()> beforeStartHook;
    // Runs on the finishing thread once the last file is closed: shows the
    // file, hashes the recording's files into segmentHashes (under hashLock)
    // and writes the report.
    std::function<void(RecordingSession&, const FinishedRecording&)> reportWriter;
    // Builds the end-of-recording action of a file-mode stop.
    CompletionAction makeReportAction(std::int64_t totalMs);
    // Opens a new encoder as `encoder` on the current inputs and outputPath;
    // in file mode a name that another writer took meanwhile moves the file
    // to the next free name.
    bool openEncoderAtFreeName();
    // Starts the stall restart on a thread of its own, owned here.
    void startStallRestart();
    // Notes a file the finishing thread could not finish, for the report.
    void noteUnfinishedFile(int serial, const QString& path);

    SessionView& view;
    SessionSettings settings;

    SessionState state = SessionState::Idle;
    OutputMode outputMode = OutputMode::File;
    QRect captureRect;
    int recordingSerial = 0;
    QString outputPath;
    QString segmentBase;
    int segmentNumber = 1;
    std::int64_t closedSegmentsKB = 0;
    std::int64_t totalRecordedMs = 0;
    std::int64_t segmentRecordedMs = 0;
    std::int64_t totalRunStart = 0;
    std::int64_t segmentRunStart = 0;
    std::int64_t elapsedMs = 0;
    // Claimed by a file switch until its new workers have settled for 3 s.
    std::atomic<bool> switching{false};
    // When a finished switch releases `switching` (steady ns, 0 while none).
    std::atomic<std::int64_t> switchSettleDeadline{0};
    QString startText;
    QString pauseLog;
    // The files this recording writes, in order (a taken name moves a file
    // to the next free one, so they cannot be derived from the first name).
    QStringList segmentPaths;
    // This recording was already restarted once because its file could not
    // be written: a second such fault ends it instead of looping.
    bool outputFaultRestarted = false;
    HashTable segmentHashes;
    // recording serial -> files that could not be finished; under hashLock.
    QMap<int, QStringList> unfinishedFiles;
    std::mutex hashLock;
    // Threads closing files of this or earlier recordings (GUI thread only).
    std::vector<WorkerThread> finishingThreads;
    // The stall restarts: each does its device work on its own thread and
    // reaches the session only through its gate (closed when the session
    // stops or goes, so a restart never waits on a GUI thread that waits for
    // it).  Joined once ended, and all at destruction.
    struct StallRestart {
        std::shared_ptr<GuiCallGate> gate;
        WorkerThread thread;
    };
    std::vector<StallRestart> stallRestarts;
    // Closes the gates (a stop: restarts under way give up by themselves),
    // or closes them and joins the threads.
    void closeStallRestartGates();
    void cancelStallRestarts();
    std::shared_ptr<RawVideoCapture> videoInput;
    std::shared_ptr<RawAudioCapture> audioInput;
    std::shared_ptr<Encoder> encoder;
    bool audioEnabled = true;
    bool commandLineMode = false;
    bool regionRecording = false;
    bool recordLayered = false;
    // Scheduled start and end (set by the scheduler).
    bool beginTimeEnabled = false;
    QDateTime beginTime;
    bool endTimeEnabled = false;
    QDateTime endTime;

    QTimer statusTimer;
    QTimer blinkTimer;

private:
    // Sets the stop flag of every current worker; their loops then end.
    void tellWorkersToStop();
    void failStart();
    void dropFailedWorkers();
    bool openEncoder();
    void startWorkerThreads();
    void showTrayRecordingToolTip();
    QString watermarkDescription() const;
    std::int64_t currentFileSizeKB() const;

    bool blinkBlank_ = false;
};

// The report of a finished file recording: the file manager on the last
// file, then the hashes and the report beside it (the default reportWriter).
void writeRecordingReport(RecordingSession& session, const FinishedRecording& done);

}  // namespace tavrisk
