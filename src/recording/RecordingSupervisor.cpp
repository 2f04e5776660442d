// The supervisor thread: every 200 ms (at once on a stop) it gathers the facts
// the tick's rule decides from and carries out what it decided; it watches the
// recorded area and the inputs' gaps, and in the end closes everything.
#include "recording/RecordingState.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"
#include "platform/CaptureDevices.h"
#include "platform/Clock.h"
#include "recording/FileHash.h"
#include "recording/RecordingJournal.h"

#include <QFileInfo>

#include <chrono>

namespace tavrisk {
namespace {

constexpr auto kTickPeriod = std::chrono::milliseconds(200);

}  // namespace

void Recording::supervise() {
    awaitConnection();
    while (waitTick())
        tick();
    finish();
}

// A stream begins once its server answered; a stop meanwhile breaks it off.
void Recording::awaitConnection() {
    if (!connecting_)
        return;
    if (stop_.waitStoppedOr([this] { return connecting_->finished(); })) {
        state_->lock()->failed = true;
        return;
    }
    if (!connecting_->opened()) {
        logLine(kError, "初始化编码器失败");
        stop_.stop();
        {
            auto guard = state_->lock();
            guard->failed = true;
        }
        RecordingEvent event;
        event.kind = RecordingEventKind::StartFailed;
        emitEvent(event);
        return;
    }
    {
        auto guard = state_->lock();
        guard->workers.encoder = connecting_->encoder();
    }
    if (!startWorkers(0)) {
        logLine(kError, "录制线程无法启动");
        {
            auto guard = state_->lock();
            guard->failed = true;
            stop_.stop();
        }
        RecordingEvent event;
        event.kind = RecordingEventKind::StartFailed;
        emitEvent(event);
        return;
    }
    began();
    RecordingEvent event;
    event.kind = RecordingEventKind::Started;
    emitEvent(event);
}

// False once a stop is asked for.
bool Recording::waitTick() { return !stop_.waitStopped(kTickPeriod); }

void Recording::tick() {
    {
        auto guard = state_->lock();
        if (guard->phase != State::Phase::Running || guard->paused)
            return;
    }
    releaseSettledSwitch();
    const TickFacts facts = gatherFacts();
    act(facts, decideTick(facts));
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
    if (!s.switching || s.settleDeadline == 0 || steadyNowNs() < s.settleDeadline)
        return;
    s.settleDeadline = 0;
    s.switching = false;
}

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
        if (s.firstFrame || !s.workers.encoder || s.workers.encoder->lastWriteTime() == s.writeTimeAtOpen)
            return;
        s.firstFrame = true;
    }
    RecordingEvent event;
    event.kind = RecordingEventKind::FirstFrameWritten;
    emitEvent(event);
}

// Watches the monitors under the recorded area of an X display; a screen
// cast shows the user's choice, which follows its own monitor.
void Recording::watchMonitorsUnder(const QRect& rect) {
    area_->unlit = false;
    area_->lit.reset();
    const CaptureInput screen = resolveCaptureInput(kScreenInput.format, kScreenInput.device);
    if (screen.format == kScreenCastFormat)
        return;
    QByteArray whyNot;
    area_->lit = watchLitArea(screen.device, rect, &whyNot);
    if (!area_->lit)
        logLine(kWarning, "显示器的开关无法监视: ", whyNot);
}

// Nothing of the area is lost from the file: where it left the screen its
// last picture stands in, where its monitor went dark the display's picture
// of it goes on being recorded.  Either way it is not what a monitor shows:
// the user learns it at once, and the report keeps when.  Coverage counts
// against the start, so part of an area that never was on a monitor (a
// corner beside a smaller one) is no fault; any part that goes dark is.
void Recording::watchArea() {
    const std::shared_ptr<RawVideoCapture> video = currentVideoInput();
    const bool offScreen = video && video->areaOffScreen();
    AreaWatch& a = *area_;
    if (a.lit) {
        if (const char* whyNot = a.lit->whyNot()) {
            logLine(kWarning, "显示器的开关无法监视: ", whyNot);
            a.lit.reset();
        }
    }
    const bool unlit = a.lit && a.lit->darkened();
    if (unlit != a.unlit) {
        a.unlit = unlit;
        if (unlit)
            logLine(kWarning, "录制区域有一部分不在亮着的显示器上: 亮着的像素 ", a.lit->litPixels(), " (开始时 ",
                    a.lit->litPixelsAtStart(), ")");
        else
            logLine(kInfo, "录制区域又都在亮着的显示器上");
    }
    const bool hidden = offScreen || a.unlit;
    RecordingEvent event;
    event.offScreen = offScreen;
    if (hidden && !a.hiddenSince.isValid()) {
        a.hiddenSince = wallNow();
        a.frozen = false;
        logLine(kWarning, offScreen ? "录制区域已不在屏幕上, 画面静止" : "录制区域所在的显示器已关闭");
        event.kind = RecordingEventKind::AreaHidden;
        emitEvent(event);
    } else if (!hidden && a.hiddenSince.isValid()) {
        const char* const note =
            a.frozen ? "注意: %1 至 %2 录制区域不在屏幕上（显示器关闭或屏幕布局改变），这段时间的画面是静止的"
                     : "注意: %1 至 %2 录制区域有一部分不在亮着的显示器上（显示器关闭），这段时间这部分的画面不是显示器上显示的内容";
        a.notes << QString::fromUtf8(note).arg(reportTimeText(a.hiddenSince), reportTimeText(wallNow()));
        a.hiddenSince = QDateTime();
        logLine(kInfo, "录制区域回到屏幕上");
        event.kind = RecordingEventKind::AreaBack;
        emitEvent(event);
    }
    a.frozen = a.frozen || offScreen;
}

void Recording::watchInputGaps() {
    Workers w;
    {
        auto guard = state_->lock();
        w = guard->workers;
    }
    if (!w.encoder)
        return;
    const std::int64_t now = steadyNowNs();
    const QDateTime wall = wallNow();
    if (w.audio)
        area_->gaps.watch(StalledInput::Sound, w.encoder->fillingSound(), (now - w.audio->lastDataTime()) / 1000000, wall);
    if (w.video)
        area_->gaps.watch(StalledInput::Screen, w.encoder->repeatingPicture(),
                          (now - w.video->lastFrameTime()) / 1000000, wall);
}

void Recording::noteSoundMissing() {
    {
        auto guard = state_->lock();
        if (guard->soundMissing)
            return;
        guard->soundMissing = true;
    }
    logLine(kError, "请求录制的声音没有录进视频: ", setup_.settings.audioDev);
    if (setup_.commandLineMode)
        noteRunFailure(QString::fromUtf8("请求录制的声音没有录进视频: ") + setup_.settings.audioDev);
}

}  // namespace tavrisk
