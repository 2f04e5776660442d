// A recording's start, pause, resume and stop, and what its controller reads.
#include "recording/RecordingState.h"

#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/RecordingClock.h"
#include "platform/Clock.h"
#include "recording/FileHash.h"
#include "recording/RecordingJournal.h"
#include "recording/WorkerFinish.h"

namespace tavrisk {
namespace {

const char* const kNoSound = "不录制声音";

// The same test openAudioInput makes before opening anything, so sound wanted but not enabled
// means the chosen device failed its test.
bool soundWanted(const RecordingSettings& s) {
    return !s.audioDev.isEmpty() && s.audioDev != QString::fromUtf8(kNoSound);
}

}  // namespace

// result_ shares promise_'s future, so every caller of stop() and finished() sees the same single
// result; the state the supervisor reads is seeded from the setup under its lock.
Recording::Recording(RecordingSetup setup, EventSink events)
    : setup_(std::move(setup)), events_(std::move(events)), state_(std::make_unique<Locked<State>>()),
      area_(std::make_unique<AreaWatch>()), result_(promise_.get_future().share()) {
    auto guard = state_->lock();
    guard->limits = setup_.settings;
    guard->endTimeEnabled = setup_.endTimeEnabled;
    guard->endTime = setup_.endTime;
    guard->currentPath = setup_.firstPath;
}

// connecting_ is released only after the join, while stop_, which its callback pokes, still
// exists.
Recording::~Recording() {
    stop();
    // The supervisor ends every other thread of the recording before it ends.
    if (supervisor_)
        supervisor_->join();
    connecting_.reset();
}

// Expects the state lock to be held. totalMs holds the time up to the last pause; while running,
// the time since totalRunStart is added: 60000 plus 2.5 s running gives 62500.
std::int64_t Recording::recordedMsNow(const State& s) const {
    if (s.phase != State::Phase::Running || s.paused)
        return s.totalMs;
    return s.totalMs + (steadyNowNs() - s.totalRunStart) / 1'000'000;
}

void Recording::emitEvent(const RecordingEvent& event) {
    if (events_)
        events_(event);
}

// The screen is opened first and a failure there returns before any sound device is touched; the
// inputs are stored in the state only when nothing failed.
StartOutcome Recording::openInputs() {
    StartOutcome outcome;
    VideoOpening video =
        openVideoInput(setup_.captureRect, setup_.settings, setup_.recordLayered, setup_.watermarkFilter);
    outcome.screenFellBack = video.fellBack;
    if (video.outcome != VideoOpening::Outcome::Opened) {
        outcome.failure = video.outcome == VideoOpening::Outcome::FilterFailed ? StartFailure::Watermark
                                                                              : StartFailure::ScreenDevice;
        return outcome;
    }
    watchMonitorsUnder(setup_.captureRect);
    AudioOpening audio = openAudioInput(setup_.settings);
    // A device that failed its test is only noted: the recording goes on without sound. Only a
    // device that passed and then could not be opened stops the start.
    if (soundWanted(setup_.settings) && !audio.enabled) {
        outcome.soundMissing = true;
        noteSoundMissing();
    }
    if (audio.failed) {
        outcome.failure = StartFailure::SoundDevice;
        return outcome;
    }
    auto guard = state_->lock();
    guard->workers.video = std::move(video.input);
    guard->audioEnabled = audio.enabled;
    guard->workers.audio = audio.enabled ? std::move(audio.input) : nullptr;
    return outcome;
}

// baseTimeMs is the time recorded so far, so a new encoder's stamps continue from where the
// recording stands.
EncoderRequest Recording::requestFor(const Workers& workers, const QString& path) {
    EncoderRequest request;
    request.video = workers.video;
    request.audio = workers.audio;
    request.path = path;
    request.rtmpServer = setup_.settings.rtmpServer;
    request.outputMode = setup_.outputMode;
    request.quality = setup_.settings.videoQuality;
    auto guard = state_->lock();
    request.baseTimeMs = recordedMsNow(*guard);
    return request;
}

StartOutcome Recording::start() {
    // Order: inputs, then the encoder (or a connection for a stream), then the worker threads,
    // then the supervisor; every failure still reaches the supervisor, which joins what was
    // opened.
    StartOutcome outcome = openInputs();
    Workers workers;
    {
        auto guard = state_->lock();
        workers = guard->workers;
    }
    if (outcome.failure == StartFailure::None && setup_.outputMode == OutputMode::Stream) {
        logLine(kInfo, "连接流媒体服务器: ", setup_.settings.rtmpServer);
        {
            auto guard = state_->lock();
            // Connecting counts as running in status(), so the controller shows the recording as
            // started while the server is reached.
            guard->phase = State::Phase::Connecting;
        }
        // The connect thread only wakes the supervisor, which begins the
        // recording once the server answered.
        connecting_ = std::make_unique<EncoderConnect>(makeEncoder(requestFor(workers, QString())),
                                                       [this] { stop_.poke(); });
        outcome.connecting = true;
    } else if (outcome.failure == StartFailure::None) {
        EncoderRequest request = requestFor(workers, setup_.firstPath);
        // openEncoder may move the file to a free name; currentPath and the file list take the
        // name actually written.
        std::shared_ptr<Encoder> encoder = openEncoder(request);
        outcome.fileError = request.fileError;
        auto guard = state_->lock();
        guard->currentPath = request.path;
        guard->workers.encoder = encoder;
        if (!encoder)
            outcome.failure = StartFailure::Encoder;
        else
            guard->files << request.path;
    }
    // A stream's workers start, and began() runs, only once the server answers.
    if (outcome.failure == StartFailure::None && !outcome.connecting && !startWorkers(0))
        outcome.failure = StartFailure::Threads;
    // Marking the state failed and stopping stop_ makes the supervisor end at once instead of
    // recording.
    if (outcome.failure != StartFailure::None) {
        if (outcome.failure == StartFailure::Encoder)
            logLine(kError, "初始化编码器失败");
        auto guard = state_->lock();
        guard->failed = true;
        stop_.stop();
    }
    if (outcome.failure == StartFailure::None && !outcome.connecting)
        began();
    // The supervisor also ends a recording that never began: it joins what
    // was opened and fulfils the promise.
    supervisor_ = std::make_unique<WorkerThread>("supervisor", [this] { supervise(); });
    // Without a supervisor thread, finish() is called here instead.
    if (!supervisor_->running()) {
        supervisor_.reset();
        finish();
    }
    return outcome;
}

// One recording clock for both inputs: the encoder matches pictures to sound
// by their stamps, so the two must count from the same instant.  False when
// the system could not start a thread for the picture or the encoder.
bool Recording::startWorkers(std::int64_t clockMs) {
    Workers w;
    {
        auto guard = state_->lock();
        w = guard->workers;
        // The encoder's write time at open is kept so status() can tell when a first frame has
        // been written since.
        guard->writeTimeAtOpen = w.encoder ? w.encoder->lastWriteTime() : 0;
    }
    auto clock = std::make_shared<RecordingClock>();
    // The clock reads clockMs at this instant; start() passes 0.
    clock->set(clockMs, steadyNowNs());
    w.video->setClock(clock);
    if (w.audio)
        w.audio->setClock(clock);
    // Each worker owns the thread of its loop; whoever stops it joins it.
    w.video->start();
    if (w.audio)
        w.audio->start();
    w.encoder->start();
    // Only the picture input and the encoder are checked; a sound input that did not start does
    // not fail the start.
    return w.video->started() && w.encoder->started();
}

void Recording::began() {
    auto guard = state_->lock();
    State& s = *guard;
    s.phase = State::Phase::Running;
    // Both starts take the same instant; fileRunStart counts the current file's time and
    // totalRunStart the whole recording's.
    s.totalRunStart = s.fileRunStart = steadyNowNs();
    s.startText = reportTimeText(wallNow());
    // Kept so the clocks at the end can be compared with these for the report's clock notes.
    s.startClocks = readClocks();
    if (setup_.outputMode == OutputMode::File && setup_.journal)
        setup_.journal->begin(setup_.settings, setup_.captureRect, s.currentPath, s.workers.video->sourceKind());
}

// False when not running or already paused, so a second pause changes nothing.
bool Recording::pause() {
    auto guard = state_->lock();
    State& s = *guard;
    if (s.phase != State::Phase::Running || s.paused)
        return false;
    if (s.workers.video)
        s.workers.video->pause();
    if (s.workers.audio)
        s.workers.audio->pause();
    if (s.workers.encoder)
        s.workers.encoder->pause();
    const std::int64_t now = steadyNowNs();
    // Each running stretch is folded into the totals: 45 s since totalRunStart with totalMs 10000
    // gives 55000.
    s.totalMs += (now - s.totalRunStart) / 1'000'000;
    s.fileMs += (now - s.fileRunStart) / 1'000'000;
    s.paused = true;
    // With resume() this builds lines of the form "<time>暂停录制,\t<time>继续录制\n".
    s.pauseText += reportTimeText(wallNow()) + QString::fromUtf8("暂停录制");
    if (setup_.journal)
        setup_.journal->pause();
    return true;
}

void Recording::resume() {
    auto guard = state_->lock();
    State& s = *guard;
    if (s.phase != State::Phase::Running || !s.paused)
        return;
    auto clock = std::make_shared<RecordingClock>();
    // The new clock starts at the recorded total, so stamps after the resume follow straight on
    // from those before the pause, with no gap for the paused time.
    clock->set(s.totalMs, steadyNowNs());
    if (s.workers.video) {
        s.workers.video->setClock(clock);
        s.workers.video->resume();
    }
    if (s.workers.audio) {
        s.workers.audio->setClock(clock);
        s.workers.audio->resume();
    }
    if (s.workers.encoder)
        s.workers.encoder->resume();
    s.paused = false;
    s.totalRunStart = s.fileRunStart = steadyNowNs();
    s.pauseText += QStringLiteral(",\t") + reportTimeText(wallNow()) + QString::fromUtf8("继续录制\n");
    if (setup_.journal)
        setup_.journal->resume();
}

std::shared_future<RecordingResult> Recording::stop(const QString& reason) {
    // The reason is noted only while the recording is not yet stopped, so the first stop with a
    // reason is the one recorded; the state lock keeps it apart from the journal calls of pause
    // and resume.
    if (!reason.isEmpty() && !stop_.stopped() && setup_.journal) {
        auto guard = state_->lock();
        setup_.journal->noteStopReason(reason);
    }
    // Returns at once; callers wait on the shared future for the result.
    stop_.stop();
    // A stream start still reaching its server is broken off at once.
    if (connecting_ && !connecting_->finished())
        connecting_->encoder()->cancelOpen();
    return result_;
}

bool Recording::finished() const {
    // A zero wait only asks whether the promise has been fulfilled; it never blocks.
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

RecordingStatus Recording::status() const {
    auto guard = state_->lock();
    const State& s = *guard;
    RecordingStatus r;
    r.running = s.phase == State::Phase::Running || s.phase == State::Phase::Connecting;
    r.connecting = s.phase == State::Phase::Connecting;
    r.paused = s.paused;
    r.fileNumber = s.fileNumber;
    r.currentPath = s.currentPath;
    r.closedFilesKB = s.closedKB;
    r.recordedMs = recordedMsNow(s);
    r.recordedMsAtPause = s.totalMs;
    r.switching = s.switching;
    // A nonzero settleDeadline means the recording is settling.
    r.settling = s.settleDeadline != 0;
    // True either from the flag or because the encoder's last write time has moved since it was
    // opened.
    r.firstFrameWritten =
        s.firstFrame || (s.workers.encoder && s.workers.encoder->lastWriteTime() != s.writeTimeAtOpen);
    r.audioEnabled = s.audioEnabled;
    r.pauseText = s.pauseText;
    r.startText = s.startText;
    return r;
}

// Replaces the split limits copied from the settings at construction.
void Recording::setSplitLimits(const RecordingSettings& settings) {
    auto guard = state_->lock();
    guard->limits = settings;
}

void Recording::setScheduledEnd(bool enabled, const QDateTime& end) {
    auto guard = state_->lock();
    guard->endTimeEnabled = enabled;
    guard->endTime = end;
}

// Moves the file's start earlier by `ns`, so the current file appears that much longer.
void Recording::backdateFileStartForTest(std::int64_t ns) {
    auto guard = state_->lock();
    guard->fileRunStart -= ns;
}

// A copy of the shared pointer, taken under the lock, keeps the object alive for the caller even
// if the state's worker changes.
std::shared_ptr<Encoder> Recording::currentEncoder() const {
    auto guard = state_->lock();
    return guard->workers.encoder;
}

std::shared_ptr<RawVideoCapture> Recording::currentVideoInput() const {
    auto guard = state_->lock();
    return guard->workers.video;
}

std::shared_ptr<RawAudioCapture> Recording::currentAudioInput() const {
    auto guard = state_->lock();
    return guard->workers.audio;
}

}  // namespace tavrisk
