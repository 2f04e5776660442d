// Pausing and resuming, and the duration accounting on the steady clock:
// pauses never count, wall-clock changes have no effect.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"
#include "platform/Clock.h"
#include "session/SessionView.h"
#include "session/StatusText.h"

#include <QFileInfo>

namespace tavrisk {
namespace {
const char* const kTrayIcon = ":/new/icon/res/icon_tray.png";
}

void RecordingSession::pauseRecording() {
    if (connecting_)
        return;  // nothing runs yet that could pause
    logLine(kInfo, "-----暂停录制-----");
    if (videoInput_)
        videoInput_->pause();
    if (audioEnabled_ && audioInput_)
        audioInput_->pause();
    if (encoder_)
        encoder_->pause();
    if (view.isRegionFrameVisible())
        view.stopRegionBlinking();
    setStartButtonMode(0, QString::fromUtf8("继续录制"));
    state_ = SessionState::Paused;
    statusTimer.stop();
    blinkTimer.stop();
    view.setTrayIcon(QString::fromLatin1(kTrayIcon));
    view.setTrayToolTip(QString::fromUtf8("录制已经暂停..."));

    const std::int64_t now = steadyNowNs();
    totalRecordedMs_ += (now - totalRunStart_) / 1000000;
    segmentRecordedMs_ += (now - segmentRunStart_) / 1000000;
    pauseLog_ += reportTimeText(wallNow()) + QString::fromUtf8("暂停录制");
    evidence_.pause();
}

void RecordingSession::resumeRecording() {
    logLine(kInfo, "-----继续录制-----");
    setInputClocks(elapsedMs_);
    if (videoInput_)
        videoInput_->resume();
    if (audioEnabled_ && audioInput_)
        audioInput_->resume();
    if (encoder_)
        encoder_->resume();
    if (view.isRegionFrameVisible())
        view.resumeRegionBlinking();
    setStartButtonMode(1);
    state_ = SessionState::Recording;
    totalRunStart_ = segmentRunStart_ = steadyNowNs();
    statusTimer.start();
    blinkTimer.start();
    view.setTrayToolTip(QString::fromUtf8("正在录制中..."));
    pauseLog_ += QStringLiteral(",\t") + reportTimeText(wallNow()) + QString::fromUtf8("继续录制\n");
    evidence_.resume();
}

std::int64_t RecordingSession::currentFileSizeKB() const {
    return QFileInfo(outputPath_).size() / 1024 + closedSegmentsKB_;
}

void RecordingSession::statusTick() {
    if (state_ != SessionState::Recording)
        return;
    elapsedMs_ = totalRecordedMs_ + (steadyNowNs() - totalRunStart_) / 1000000;
    const bool stream = outputMode_ == OutputMode::Stream;
    view.setTimeText(formatStatusText(elapsedMs_, stream, stream ? 0 : currentFileSizeKB()));
    runAutoChecks();
    watchCaptureArea();
    watchInputGaps();
    if (videoInput_)
        evidence_.tick(videoInput_->queueStats(), settings_.videoFrameRate);
    if (statusTickHook_)
        statusTickHook_();
}

void RecordingSession::blinkTick() {
    if (view.isWindowVisible())
        return;
    blinkBlank_ = !blinkBlank_;
    view.setTrayIcon(blinkBlank_ ? QString() : QString::fromLatin1(kTrayIcon));
}

}  // namespace tavrisk
