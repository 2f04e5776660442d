// Carrying a recording on into a new file or connection, on the supervisor
// thread.  A size or time split opens only the next encoder: the inputs run
// on into it, and the new file takes the frames from the switch's recording
// time on.  A stall restart opens new inputs and a new encoder.  Either way
// the old file's workers go to a finishing thread that closes and hashes it.
#include "recording/RecordingState.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/RecordingClock.h"
#include "platform/Clock.h"
#include "recording/FileHash.h"
#include "recording/OutputFileName.h"
#include "recording/RecordingJournal.h"
#include "recording/WorkerFinish.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace tavrisk {
namespace {

constexpr std::int64_t kSettleNs = 3'000'000'000;
constexpr auto kReconnectInterval = std::chrono::milliseconds(1000);

std::int64_t fileKB(const QString& path) { return QFileInfo(path).size() / 1024; }

const char* stallLogLine(TickAction action) {
    switch (action) {
    case TickAction::RestartEncoderStalled: return "编码线程阻塞";
    case TickAction::RestartVideoStalled: return "视频捕获线程阻塞";
    default: return "音频捕获线程阻塞";
    }
}

}  // namespace

// The name of the file after the current one.  A file already there under
// the split name (left by an earlier run, or planted) is never written over:
// the next free name is taken instead.
QString Recording::nextFileName() {
    auto guard = state_->lock();
    State& s = *guard;
    if (s.fileNumber == 1)
        s.splitBase = pathWithoutExtension(s.currentPath);
    return freeFileName(s.splitBase + "_" + QString::number(s.fileNumber) +
                            extensionForFileType(setup_.settings.fileType),
                        wallNow());
}

// The closed file's digest and its audit line come from a thread of its own,
// so the recording goes on meanwhile; the supervisor joins it at the end.
void Recording::closeInFinisher(Workers old, const QString& path, bool abrupt) {
    const bool fileMode = setup_.outputMode == OutputMode::File;
    auto body = [this, old = std::move(old), path, abrupt, fileMode] {
        const bool complete = finishWorkers(abrupt, old.video, old.audio, old.encoder, abrupt);
        if (!fileMode)
            return;
        const QString digest = hashFile(path);
        auto guard = state_->lock();
        if (!digest.isEmpty())
            guard->digests.insert(path, digest);
        if (!complete)
            guard->unfinished << path;
        if (setup_.journal)
            setup_.journal->fileClosed(path, digest, complete);
    };
    // Kept for a thread that cannot start (short of memory): the workers are
    // closed here then, only later.  Left unclosed, they would run on, and
    // the last one to let go of them would wait for ever on their threads.
    std::function<void()> closing = body;
    WorkerThread finishing("finishing", std::move(body));
    if (!finishing.running()) {
        closing();
        return;
    }
    auto guard = state_->lock();
    auto& threads = guard->finishers;
    threads.erase(std::remove_if(threads.begin(), threads.end(), [](const WorkerThread& t) { return t.ended(); }),
                  threads.end());
    threads.push_back(std::move(finishing));
}

// The new workers take over: a restart's inputs count from the recording's
// time at the switch, and `switching` is released once they have had 3
// seconds to deliver.
void Recording::install(Workers next, const QString& path, bool withInputs) {
    Workers old;
    QString oldPath;
    {
        auto guard = state_->lock();
        State& s = *guard;
        const std::int64_t clockMs = recordedMsNow(s);
        old = s.workers;
        oldPath = s.currentPath;
        if (!withInputs) {
            next.video = old.video;
            next.audio = old.audio;
            old.video.reset();
            old.audio.reset();
        }
        next.encoder->setBaseTimeMs(clockMs);
        if (withInputs) {
            auto clock = std::make_shared<RecordingClock>();
            clock->set(clockMs, steadyNowNs());
            next.video->setClock(clock);
            if (next.audio)
                next.audio->setClock(clock);
        }
        s.workers = next;
        if (setup_.outputMode == OutputMode::File) {
            s.closedKB += fileKB(oldPath);
            ++s.fileNumber;
            s.currentPath = path;
            s.files << path;
            if (setup_.journal)
                setup_.journal->fileOpened(path);
        }
        s.writeTimeAtOpen = next.encoder->lastWriteTime();
        if (withInputs) {
            next.video->start();
            if (next.audio)
                next.audio->start();
        }
        next.encoder->start();
        if (s.paused) {
            next.encoder->pause();
            next.video->pause();
            if (next.audio)
                next.audio->pause();
        }
        s.fileMs = 0;
        s.fileRunStart = steadyNowNs();
        s.settleDeadline = steadyNowNs() + kSettleNs;
    }
    if (old.encoder || old.video)
        closeInFinisher(std::move(old), oldPath, withInputs);
}

void Recording::failSwitch(SwitchFailure failure, bool logEncoder) {
    if (logEncoder) {
        QString path;
        {
            auto guard = state_->lock();
            path = guard->currentPath;
        }
        logLine(kError, "重新初始化编码器失败");
        noteRunFailure(QString::fromUtf8("重新初始化编码器失败: ") + path);
    }
    {
        auto guard = state_->lock();
        guard->failed = true;
        stop_.stop();
    }
    RecordingEvent event;
    event.kind = RecordingEventKind::SwitchFailed;
    event.failure = failure;
    event.streamMode = setup_.outputMode != OutputMode::File;
    emitEvent(event);
}

// A size or time split: the next encoder is opened while the current one
// still writes, so that the current file ends where the next begins.
void Recording::split(const char* reason) {
    logLine(kInfo, reason);
    Workers current;
    {
        auto guard = state_->lock();
        if (setup_.journal)
            setup_.journal->split(QString::fromUtf8(reason));
        if (guard->switching)
            return;
        guard->switching = true;
        guard->settleDeadline = 0;
        current = guard->workers;
    }
    EncoderRequest request = requestFor(current, nextFileName());
    Workers next;
    next.encoder = openEncoder(request);
    if (!next.encoder)
        return failSwitch(SwitchFailure::SplitEncoder, true);
    install(std::move(next), request.path, false);
    RecordingEvent event;
    event.kind = RecordingEventKind::FileSwitched;
    event.path = request.path;
    emitEvent(event);
}

// False (and the recording ended) when the new inputs cannot be had.
bool Recording::openRestartInputs(Workers& next) {
    AudioOpening audio = openAudioInput(setup_.settings);
    if (!setup_.settings.audioDev.isEmpty() && setup_.settings.audioDev != QString::fromUtf8("不录制声音") &&
        !audio.enabled) {
        noteSoundMissing();
        RecordingEvent event;
        event.kind = RecordingEventKind::SoundMissing;
        emitEvent(event);
    }
    if (audio.failed) {
        logLine(kError, "重启捕获线程时音频设备初始化失败");
        failSwitch(SwitchFailure::RestartSound, false);
        return false;
    }
    VideoOpening video =
        openVideoInput(setup_.captureRect, setup_.settings, setup_.recordLayered, setup_.watermarkFilter);
    if (video.outcome != VideoOpening::Outcome::Opened) {
        logLine(kError, "重启捕获线程时视频设备初始化失败");
        failSwitch(SwitchFailure::RestartScreen, false);
        return false;
    }
    next.video = std::move(video.input);
    next.audio = audio.enabled ? std::move(audio.input) : nullptr;
    auto guard = state_->lock();
    guard->audioEnabled = audio.enabled;
    return true;
}

// One attempt at the server each second while the recording lasts.
std::shared_ptr<Encoder> Recording::openStreamEncoder(EncoderRequest& request) {
    for (;;) {
        if (std::shared_ptr<Encoder> next = openEncoder(request))
            return next;
        if (stop_.waitStopped(kReconnectInterval))
            return nullptr;
    }
}

// A stalled worker (or a file that cannot be written): the old workers are
// closed off on a finishing thread and new ones opened here, off any window.
void Recording::restart(TickAction action, const TickFacts& facts) {
    logLine(kError, stallLogLine(action));
    {
        auto guard = state_->lock();
        if (setup_.journal)
            setup_.journal->stall(action);
        // The restart spends the one a file that cannot be written gets.
        if (facts.outputLost || facts.outputUnwritable)
            guard->outputFaultRestarted = true;
        guard->switching = true;
        guard->settleDeadline = 0;
    }
    const bool fileMode = setup_.outputMode == OutputMode::File;
    RecordingEvent stalled;
    stalled.kind = RecordingEventKind::Stalled;
    stalled.action = action;
    stalled.streamMode = !fileMode;
    emitEvent(stalled);

    // The stalled workers stop delivering now; they are closed while the
    // new ones open.
    Workers old;
    QString oldPath;
    {
        auto guard = state_->lock();
        old = guard->workers;
        oldPath = guard->currentPath;
        guard->workers = Workers();
    }
    const QString path = fileMode ? nextFileName() : QString();
    closeInFinisher(old, oldPath, true);

    Workers next;
    if (!openRestartInputs(next))
        return;
    EncoderRequest request = requestFor(next, path);
    next.encoder = fileMode ? openEncoder(request) : openStreamEncoder(request);
    {
        auto guard = state_->lock();
        if (setup_.journal && (next.encoder || fileMode))
            setup_.journal->restarted(bool(next.encoder));
    }
    if (!next.encoder) {
        if (!stop_.stopped())
            failSwitch(SwitchFailure::RestartEncoder, true);
        return;
    }
    if (stop_.stopped())
        return;  // dropped unstarted: the stop closes what there is
    install(std::move(next), request.path, true);
    RecordingEvent event;
    event.kind = RecordingEventKind::Restarted;
    emitEvent(event);
}

}  // namespace tavrisk
