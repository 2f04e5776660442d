// One recording from its start to its last closed file: its inputs, its
// encoder, its files, splits and stall restarts, all on threads it owns.
//
// Life (calls from one controlling thread, the GUI thread in the program):
// construct -> start() -> pause()/resume() ... -> stop(), which returns the
// future of the result -> the destructor, which joins every thread it owns.
// A recording may also stop by itself (an automatic stop, a failed switch);
// it then says so through its events, and stop() returns the same future.
//
// Threads: `supervisor` (started by start(), joined by the destructor) looks
// at the workers every 200 ms, decides splits, stall restarts, output faults
// and the scheduled end, opens devices for a restart, and at the end closes
// everything, hashes the last file and runs the finisher.  A split or restart
// hands the old file's workers to a `finishing` thread that closes and hashes
// it; the supervisor joins those before the result is ready.
#pragma once

#include "base/OutputMode.h"
#include "engine/Locked.h"
#include "recording/InputOpening.h"
#include "recording/RecordingSettings.h"
#include "recording/StopSignal.h"
#include "recording/TickDecision.h"

#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>

namespace tavrisk {

class RecordingJournal;
class Encoder;
class EncoderConnect;
class RawVideoCapture;
class RawAudioCapture;
class WorkerThread;
struct AreaWatch;

// What a recording left behind, ready once every thread of it has ended.
struct RecordingResult {
    bool failed = false;          // a start or a switch failed: nothing to report
    QString lastPath;             // the file written last (file mode)
    QStringList files;            // every file, in the order written
    QMap<QString, QString> digests;  // file -> SHA-256 of every file that could be read
    QStringList unfinished;       // files that did not come out whole
    QStringList notes;            // clocks, the area off screen, input gaps, missing sound
    std::int64_t recordedMs = 0;  // pauses excluded
    std::int64_t closedFilesKB = 0;  // the files before the last, at their switch
    QString pauseText;
    QString startText;
};

enum class StartFailure { None, ScreenDevice, Watermark, SoundDevice, Encoder, Threads };

struct StartOutcome {
    StartFailure failure = StartFailure::None;
    bool screenFellBack = false;  // the second screen input took over
    bool soundMissing = false;    // the chosen sound device gave nothing: recorded without sound
    int fileError = 0;            // errno of a file that could not be created
    bool connecting = false;      // a stream: the server answers later (an event)
};

enum class RecordingEventKind {
    Started,            // a stream's server answered: the workers run
    StartFailed,        // a stream's server did not answer; the recording has ended
    FirstFrameWritten,
    FileSwitched,       // a split: `path` is the new file
    Stalled,            // `action` names what stalled; a restart begins
    SoundMissing,       // a restart found the sound device gone: recorded without sound
    Restarted,          // new workers run after a stall
    SwitchFailed,       // `failure` says which part; the recording has ended
    AutoStopped,        // `action`: output fault, scheduled end or duration; it has ended
    AreaHidden,         // `offScreen`: the area left the screen, else its monitor went dark
    AreaBack,
};

enum class SwitchFailure { SplitEncoder, RestartSound, RestartScreen, RestartEncoder };

struct RecordingEvent {
    RecordingEventKind kind = RecordingEventKind::Started;
    TickAction action = TickAction::None;
    SwitchFailure failure = SwitchFailure::SplitEncoder;
    bool streamMode = false;
    bool offScreen = false;
    QString path;
};

// What the controlling thread shows; a copy taken under the lock.
struct RecordingStatus {
    bool running = false;   // started and not yet ended
    bool connecting = false;  // a stream whose server has not answered yet
    bool paused = false;
    int fileNumber = 1;
    QString currentPath;
    std::int64_t closedFilesKB = 0;
    std::int64_t recordedMs = 0;  // pauses excluded, up to now
    std::int64_t recordedMsAtPause = 0;
    bool switching = false;  // a switch runs or its new workers still settle
    bool settling = false;   // its new workers run and settle
    bool firstFrameWritten = false;
    bool audioEnabled = false;
    QString pauseText;
    QString startText;
};

struct RecordingSetup {
    RecordingSettings settings;
    OutputMode outputMode = OutputMode::File;
    QRect captureRect;
    bool recordLayered = false;
    bool commandLineMode = false;
    QString firstPath;  // file mode; a taken name moves to the next free one
    bool endTimeEnabled = false;
    QDateTime endTime;
    WatermarkFilter watermarkFilter;
    std::shared_ptr<RecordingJournal> journal;  // may be empty
    // Runs on the supervisor thread once a file recording that did not fail
    // has closed and hashed every file, before the future is ready.
    std::function<void(const RecordingResult&)> finisher;
};

class Recording {
public:
    // Called on the recording's own threads (and on the caller's during
    // start()); never under its lock.
    using EventSink = std::function<void(const RecordingEvent&)>;

    Recording(RecordingSetup setup, EventSink events);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Opens the inputs and (a file) the encoder on the calling thread and
    // sets everything running.  After a failure the recording has ended.
    StartOutcome start();
    // False while nothing runs yet that could pause (a stream connecting).
    bool pause();
    void resume();
    // Any number of calls; each returns the one result.  `reason`, when
    // given, is why the recording ends (otherwise: its controller asked).
    std::shared_future<RecordingResult> stop(const QString& reason = QString());
    // The stop's result is ready (every thread but the supervisor's ended).
    bool finished() const;

    RecordingStatus status() const;
    // The limits may change while it runs (a settings dialog, a test).
    void setSplitLimits(const RecordingSettings& settings);
    void setScheduledEnd(bool enabled, const QDateTime& end);

    // Tests: the current file began `ns` earlier than it did.
    void backdateFileStartForTest(std::int64_t ns);
    // Tests and a command-line run's first-frame wait: the workers now.
    std::shared_ptr<Encoder> currentEncoder() const;
    std::shared_ptr<RawVideoCapture> currentVideoInput() const;
    std::shared_ptr<RawAudioCapture> currentAudioInput() const;

private:
    struct State;
    struct Workers;

    // Start.
    StartOutcome openInputs();
    bool startWorkers(std::int64_t clockMs);
    void began();
    void awaitConnection();
    void startFailed(const char* logText);

    // The supervisor.
    void supervise();
    bool waitTick();
    void tick();
    TickFacts gatherFacts();
    void act(const TickFacts& facts, TickAction action);
    void autoStop(TickAction action, const char* logText);
    void stopOnOutputFault();
    void releaseSettledSwitch();
    void watchArea();
    void watchInputGaps();
    void noteFirstFrame();
    void watchMonitorsUnder(const QRect& rect);
    // Ends the watches; the report's notes of what they saw.
    QStringList closeWatches(const QDateTime& now);

    // Switches.
    void split(const char* reason);
    void restart(TickAction action, const TickFacts& facts);
    bool openRestartInputs(Workers& next);
    std::shared_ptr<Encoder> openStreamEncoder(EncoderRequest& request);
    void install(Workers next, const QString& path, bool withInputs);
    void closeInFinisher(Workers old, const QString& path, bool abrupt);
    void failSwitch(SwitchFailure failure, bool logEncoder);
    QString nextFileName();
    EncoderRequest requestFor(const Workers& workers, const QString& path);

    // The end.
    void finish();
    RecordingResult gatherResult();
    void closeWorkers(RecordingResult& result);
    void noteSoundMissing();

    void emitEvent(const RecordingEvent& event);
    std::int64_t recordedMsNow(const State& s) const;

    const RecordingSetup setup_;
    const EventSink events_;
    // What the controlling thread, the supervisor and the finishing threads
    // share, reachable only under its lock.
    std::unique_ptr<Locked<State>> state_;
    std::unique_ptr<AreaWatch> area_;  // the supervisor's alone
    StopSignal stop_;
    std::promise<RecordingResult> promise_;
    std::shared_future<RecordingResult> result_;
    std::unique_ptr<EncoderConnect> connecting_;
    std::unique_ptr<WorkerThread> supervisor_;  // last: joined first
};

}  // namespace tavrisk
