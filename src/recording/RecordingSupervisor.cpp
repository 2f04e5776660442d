// The supervisor thread: every 200 ms (at once on a stop) it gathers the facts
// the tick's rule decides from and carries out what it decided; it watches the
// recorded area and the inputs' gaps, and in the end closes everything.
#include "recording/RecordingState.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"
#include "platform/Clock.h"
#include "recording/RecordingJournal.h"

#include <QFileInfo>

#include <chrono>

namespace tavrisk {
namespace {

// The longest wait between ticks; waitTick returns sooner once a stop is asked for, so a stop is
// acted on without waiting out the period.
constexpr auto kTickPeriod = std::chrono::milliseconds(200);

}  // namespace

// A stream first waits for its server, then the loop ticks until a stop, and finish() runs in
// every case, even after a broken-off or failed connection, so the promise behind stop()'s future
// is always set.
void Recording::supervise() {
    awaitConnection();
    while (waitTick())
        tick();
    finish();
}

// A stream begins once its server answered; a stop meanwhile breaks it off.
void Recording::awaitConnection() {
    // A file recording has no connecting_, because start() already opened its encoder.
    if (!connecting_)
        return;
    // True means the stop came first. The recording is then marked failed, so finish() only drops
    // the workers, tells the journal it failed and writes no report.
    if (stop_.waitStoppedOr([this] { return connecting_->finished(); })) {
        state_->lock()->failed = true;
        return;
    }
    if (!connecting_->opened())
        return startFailed("初始化编码器失败");
    {
        auto guard = state_->lock();
        // The connected encoder is put in place under the lock before the workers start, so
        // status() and later ticks see it.
        guard->workers.encoder = connecting_->encoder();
    }
    if (!startWorkers(0))
        return startFailed("录制线程无法启动");
    began();
    RecordingEvent event;
    event.kind = RecordingEventKind::Started;
    emitEvent(event);
}

// A stream that could not begin: it has ended, and says so.
void Recording::startFailed(const char* logText) {
    logLine(kError, logText);
    // failed is set before the stop, so the loop in supervise() ends at its first wait and
    // finish() treats the recording as a failed start.
    state_->lock()->failed = true;
    stop_.stop();
    RecordingEvent event;
    event.kind = RecordingEventKind::StartFailed;
    emitEvent(event);
}

// False once a stop is asked for.
bool Recording::waitTick() { return !stop_.waitStopped(kTickPeriod); }

// Nothing is judged while connecting, ended or paused. Paused workers' idle times keep growing and
// would otherwise look like stalls.
void Recording::tick() {
    {
        auto guard = state_->lock();
        if (guard->phase != State::Phase::Running || guard->paused)
            return;
    }
    // Run first, so a switch whose settle time has passed no longer counts as switching in this
    // tick's facts.
    releaseSettledSwitch();
    const TickFacts facts = gatherFacts();
    act(facts, decideTick(facts));
    // After an automatic stop, the watches and the journal tick are skipped; finish() closes the
    // watches instead.
    if (stop_.stopped())
        return;
    noteFirstFrame();
    watchArea();
    watchInputGaps();
    auto guard = state_->lock();
    if (guard->workers.video && setup_.journal)
        setup_.journal->tick(guard->workers.video->queueStats(), setup_.settings.videoFrameRate);
}

void Recording::releaseSettledSwitch() {
    auto guard = state_->lock();
    State& s = *guard;
    // A settleDeadline of 0 keeps the switch held: its new workers have not yet been given a
    // deadline.
    if (!s.switching || s.settleDeadline == 0 || steadyNowNs() < s.settleDeadline)
        return;
    s.settleDeadline = 0;
    s.switching = false;
}

// Everything but the file size is read under one lock, so the facts describe one moment. Idle
// times are now minus each worker's last activity, in ns.
TickFacts Recording::gatherFacts() {
    TickFacts f;
    QString path;
    {
        auto guard = state_->lock();
        const State& s = *guard;
        const std::int64_t now = steadyNowNs();
        f.recording = s.phase == State::Phase::Running && !s.paused;
        f.streamMode = setup_.outputMode != OutputMode::File;
        f.switching = s.switching;
        // Output faults are looked at only for a file; a stream keeps the defaults.
        if (!f.streamMode && s.workers.encoder) {
            const OutputFault fault = s.workers.encoder->outputFault();
            f.outputLost = fault == OutputFault::Lost;
            f.outputUnwritable = fault == OutputFault::NoSpace || fault == OutputFault::WriteError;
            f.outputFaultRestarted = s.outputFaultRestarted;
        }
        if (s.workers.encoder) {
            f.encoderGaveUp = s.workers.encoder->stopRequested();
            f.encoderIdleNs = now - s.workers.encoder->lastWriteTime();
        }
        if (s.workers.video)
            f.videoIdleNs = now - s.workers.video->lastFrameTime();
        if (s.workers.audio)
            f.audioIdleNs = now - s.workers.audio->lastDataTime();
        f.endTimeEnabled = s.endTimeEnabled;
        if (s.endTimeEnabled) {
            f.nowSecsSinceEpoch = wallNow().toSecsSinceEpoch();
            f.endSecsSinceEpoch = s.endTime.toSecsSinceEpoch();
        }
        f.splitBySize = s.limits.splitBySize;
        f.maxSingleFileSizeMB = s.limits.maxSingleFileSize;
        f.splitByTime = s.limits.splitByTime;
        // The time in the current file is the stored ms plus the running stretch. For example,
        // fileMs 60000 with fileRunStart 2.5e9 ns ago gives 62500 ms.
        f.segmentRecordedMs = s.fileMs + (now - s.fileRunStart) / 1'000'000;
        f.maxSingleFileTimeHours = s.limits.maxSingleFileTime;
        f.reachTimeStop = s.limits.reachTimeStop;
        f.commandLineMode = setup_.commandLineMode;
        path = s.currentPath;
    }
    // Only looked at when it can split: a stat every tick is not free.
    if (f.splitBySize && !f.streamMode)
        f.currentFileBytes = QFileInfo(path).size();
    return f;
}

// Each decision leads to at most one handler; None does nothing.
void Recording::act(const TickFacts& facts, TickAction action) {
    switch (action) {
    case TickAction::None: return;
    case TickAction::StopOutputFault: return stopOnOutputFault();
    case TickAction::RestartEncoderStalled:
    case TickAction::RestartVideoStalled:
    case TickAction::RestartAudioStalled: return restart(action, facts);
    case TickAction::ScheduledStop: return autoStop(action, "定时任务达到了结束时间，自动结束录制");
    case TickAction::SizeSplit: return split("按大小切分视频文件");
    case TickAction::TimeSplit: return split("按时长切分视频文件");
    case TickAction::DurationStop: return autoStop(action, "达到了指定时长自动结束录制");
    }
}

// The journal notes the reason and the stop is raised under one lock. The event goes out after the
// lock is released, because the sink is never called under it.
void Recording::autoStop(TickAction action, const char* logText) {
    logLine(kDone, logText);
    {
        auto guard = state_->lock();
        if (setup_.journal)
            setup_.journal->noteStopReason(QString::fromUtf8(logText));
        stop_.stop();
    }
    RecordingEvent event;
    event.kind = RecordingEventKind::AutoStopped;
    event.action = action;
    emitEvent(event);
}

// The fault is read again to name it in the journal, the log and the run's failure note before the
// stop.
void Recording::stopOnOutputFault() {
    QString path;
    OutputFault fault = OutputFault::None;
    {
        auto guard = state_->lock();
        path = guard->currentPath;
        if (guard->workers.encoder)
            fault = guard->workers.encoder->outputFault();
        if (setup_.journal) {
            setup_.journal->outputFault(path, QString::fromUtf8(outputFaultText(fault)));
            setup_.journal->noteStopReason(QStringLiteral("output fault"));
        }
    }
    logLine(kError, "视频文件无法继续写入，自动结束录制: ", path, " (", outputFaultText(fault), ")");
    noteRunFailure(QString::fromUtf8("视频文件无法继续写入，自动结束录制: ") + path + " (" +
                   QString::fromUtf8(outputFaultText(fault)) + ")");
    stop_.stop();
    RecordingEvent event;
    event.kind = RecordingEventKind::AutoStopped;
    event.action = TickAction::StopOutputFault;
    emitEvent(event);
}

void Recording::noteFirstFrame() {
    {
        auto guard = state_->lock();
        State& s = *guard;
        // The first frame counts once the encoder's last write time has moved past its value at
        // open. Setting the flag under the lock makes the event go out only once while it stays
        // set.
        if (s.firstFrame || !s.workers.encoder || s.workers.encoder->lastWriteTime() == s.writeTimeAtOpen)
            return;
        s.firstFrame = true;
    }
    RecordingEvent event;
    event.kind = RecordingEventKind::FirstFrameWritten;
    emitEvent(event);
}

void Recording::noteSoundMissing() {
    {
        auto guard = state_->lock();
        // Logged once per recording, however many restarts find the sound device missing.
        if (guard->soundMissing)
            return;
        guard->soundMissing = true;
    }
    logLine(kError, "请求录制的声音没有录进视频: ", setup_.settings.audioDev);
    if (setup_.commandLineMode)
        noteRunFailure(QString::fromUtf8("请求录制的声音没有录进视频: ") + setup_.settings.audioDev);
}

}  // namespace tavrisk
