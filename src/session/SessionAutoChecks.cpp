// What every status tick does after updating the display: gathers the facts,
// lets the tick's rule decide, and carries out what it decided.
#include "session/RecordingSession.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/CaptureDevices.h"
#include "platform/Clock.h"
#include "platform/LitAreaWatch.h"
#include "session/SessionView.h"


namespace tavrisk {
namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kNoticeTitle = "提示";
const char* const kStreamLost = "已与流服务器断开连接,正在重新连接...";
const char* const kFileRestarted =
    "检测到过去的20s内无法正常捕获视频或者音频，已保存视频并且自动开启了新的视频录制";
const char* const kScheduledEnd = "定时任务达到了结束时间，自动结束录制";
const char* const kDurationReached = "达到了指定时长自动结束录制";
const char* const kAreaOffScreen =
    "录制区域有一部分已不在屏幕上（显示器关闭或屏幕布局改变），这期间录制的画面是静止的";
const char* const kAreaUnlit =
    "录制区域有一部分所在的显示器已关闭，这期间录制的这部分画面不是显示器上显示的内容";
const char* const kOutputLost = "视频文件无法继续写入（磁盘已满、写入出错或文件被删除），已自动结束录制";

}  // namespace

// A switch holds `switching` until its new workers have run for 3 seconds.
void RecordingSession::releaseSettledSwitch() {
    const std::int64_t deadline = switchSettleDeadline_;
    if (!switching_ || deadline == 0 || steadyNowNs() < deadline)
        return;
    switchSettleDeadline_ = 0;
    switching_ = false;
}

void RecordingSession::stopOnOutputFault() {
    const OutputFault fault = encoder_ ? encoder_->outputFault() : OutputFault::None;
    const QString path = outputPath_;
    logLine(kError, "视频文件无法继续写入，自动结束录制: ", path, " (", outputFaultText(fault), ")");
    noteRunFailure(QString::fromUtf8("视频文件无法继续写入，自动结束录制: ") + path + " (" +
                   QString::fromUtf8(outputFaultText(fault)) + ")");
    evidence_.outputFault(path, QString::fromUtf8(outputFaultText(fault)));
    evidence_.noteStopReason(QStringLiteral("output fault"));
    stopRecording();
    view.showTrayMessage(text(kNoticeTitle), text(kOutputLost));
}

void RecordingSession::restartStalled(const TickFacts& facts, TickAction action) {
    RecordingSession::logStall(action);
    evidence_.stall(action);
    // The restart spends the one a file that cannot be written gets.
    if (facts.outputLost || facts.outputUnwritable)
        outputFaultRestarted_ = true;
    view.showTrayMessage(text(kNoticeTitle), text(facts.streamMode ? kStreamLost : kFileRestarted));
    // The restart opens devices and, in stream mode, retries the server once
    // a second: never on the GUI thread.
    startStallRestart();
}

void RecordingSession::stopAt(const char* logText, const char* trayText) {
    logLine(kDone, logText);
    evidence_.noteStopReason(QString::fromUtf8(logText));
    stopRecording();
    view.showTrayMessage(text(kNoticeTitle), text(trayText));
}

void RecordingSession::splitFor(const char* logText) {
    logLine(kInfo, logText);
    evidence_.split(QString::fromUtf8(logText));
    switchSegment(false);
}

void RecordingSession::act(const TickFacts& facts, TickAction action) {
    switch (action) {
    case TickAction::None: return;
    case TickAction::StopOutputFault: return stopOnOutputFault();
    case TickAction::RestartEncoderStalled:
    case TickAction::RestartVideoStalled:
    case TickAction::RestartAudioStalled: return restartStalled(facts, action);
    case TickAction::ScheduledStop: return stopAt("定时任务达到了结束时间，自动结束录制", kScheduledEnd);
    case TickAction::SizeSplit: return splitFor("按大小切分视频文件");
    case TickAction::TimeSplit: return splitFor("按时长切分视频文件");
    case TickAction::DurationStop: return stopAt("达到了指定时长自动结束录制", kDurationReached);
    }
}

// Watches the monitors under the recorded area of an X display; a screen
// cast shows the user's choice, which follows its own monitor.
void RecordingSession::watchMonitorsUnder(const QRect& rect) {
    areaUnlit_ = false;
    litAreaWatch_.reset();
    const CaptureInput screen = resolveCaptureInput(kScreenInput.format, kScreenInput.device);
    if (screen.format == kScreenCastFormat)
        return;
    QByteArray whyNot;
    litAreaWatch_ = watchLitArea(screen.device, rect, &whyNot);
    if (!litAreaWatch_)
        logLine(kWarning, "显示器的开关无法监视: ", whyNot);
}

void RecordingSession::noteAreaUnlit(bool unlit) {
    if (unlit == areaUnlit_)
        return;
    areaUnlit_ = unlit;
    if (unlit)
        logLine(kWarning, "录制区域有一部分不在亮着的显示器上: 亮着的像素 ", litAreaWatch_->litPixels(), " (开始时 ",
                litAreaWatch_->litPixelsAtStart(), ")");
    else
        logLine(kInfo, "录制区域又都在亮着的显示器上");
}

// Nothing of the area is lost from the file: where it left the screen its
// last picture stands in, where its monitor went dark the display's picture
// of it goes on being recorded.  Either way it is not what a monitor shows:
// the user learns it at once, and the report keeps when.  Coverage counts
// against the start, so part of an area that never was on a monitor (a
// corner beside a smaller one) is no fault; any part that goes dark is.
void RecordingSession::watchCaptureArea() {
    const bool offScreen = videoInput_ && videoInput_->areaOffScreen();
    if (litAreaWatch_) {
        if (const char* whyNot = litAreaWatch_->whyNot()) {
            logLine(kWarning, "显示器的开关无法监视: ", whyNot);
            litAreaWatch_.reset();
        }
    }
    noteAreaUnlit(litAreaWatch_ && litAreaWatch_->darkened());
    const bool hidden = offScreen || areaUnlit_;
    if (hidden && !areaOffScreenSince_.isValid()) {
        areaOffScreenSince_ = wallNow();
        areaFrozen_ = false;
        logLine(kWarning, offScreen ? "录制区域已不在屏幕上, 画面静止" : "录制区域所在的显示器已关闭");
        view.showTrayMessage(text(kNoticeTitle), text(offScreen ? kAreaOffScreen : kAreaUnlit));
    } else if (!hidden && areaOffScreenSince_.isValid()) {
        closeOffScreenInterval();
        logLine(kInfo, "录制区域回到屏幕上");
    }
    areaFrozen_ = areaFrozen_ || offScreen;
}

void RecordingSession::closeOffScreenInterval() {
    if (!areaOffScreenSince_.isValid())
        return;
    const char* const note =
        areaFrozen_ ? "注意: %1 至 %2 录制区域不在屏幕上（显示器关闭或屏幕布局改变），这段时间的画面是静止的"
                    : "注意: %1 至 %2 录制区域有一部分不在亮着的显示器上（显示器关闭），这段时间这部分的画面不是显示器上显示的内容";
    offScreenNotes_ << QString::fromUtf8(note).arg(reportTimeText(areaOffScreenSince_), reportTimeText(wallNow()));
    areaOffScreenSince_ = QDateTime();
}

void RecordingSession::watchInputGaps() {
    if (!encoder_)
        return;
    const std::int64_t now = steadyNowNs();
    const QDateTime wall = wallNow();
    if (audioEnabled_ && audioInput_) {
        inputGaps_.watch(StalledInput::Sound, encoder_->fillingSound(), (now - audioInput_->lastDataTime()) / 1000000,
                         wall);
    }
    if (videoInput_) {
        inputGaps_.watch(StalledInput::Screen, encoder_->repeatingPicture(),
                         (now - videoInput_->lastFrameTime()) / 1000000, wall);
    }
}

void RecordingSession::noteSoundMissing() {
    if (soundMissing_)
        return;
    soundMissing_ = true;
    logLine(kError, "请求录制的声音没有录进视频: ", settings_.audioDev);
    if (commandLineMode_)
        noteRunFailure(QString::fromUtf8("请求录制的声音没有录进视频: ") + settings_.audioDev);
}

void RecordingSession::runAutoChecks() {
    if (state_ != SessionState::Recording)
        return;
    releaseSettledSwitch();
    const TickFacts facts = gatherTickFacts();
    act(facts, decideTick(facts));
}

}  // namespace tavrisk
