// Construction, the start operations that pick a rectangle, and the small
// display helpers shared by the other session files.
#include "session/RecordingSession.h"

#include "app/RecordRanges.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "platform/LitAreaWatch.h"
#include "session/CaptureRequest.h"
#include "session/SessionView.h"

namespace tavrisk {

RecordingSession::RecordingSession(SessionView& v, QObject* parent) : QObject(parent), view(v) {
    reportWriter_ = writeRecordingReport;
    statusTimer.setInterval(200);
    blinkTimer.setInterval(800);
    connect(&statusTimer, &QTimer::timeout, this, &RecordingSession::statusTick);
    connect(&blinkTimer, &QTimer::timeout, this, &RecordingSession::blinkTick);
}

RecordingSession::~RecordingSession() {
    connecting_.reset();
    // Workers join their threads when they go; a recording still running
    // here (a test, an abnormal end) is told to stop so that they can.
    tellWorkersToStop();
    joinFinishingThreads();
}

void RecordingSession::tellWorkersToStop() {
    if (videoInput_)
        videoInput_->requestStop();
    if (audioInput_)
        audioInput_->requestStop();
    if (encoder_)
        encoder_->requestStop();
}

void RecordingSession::checkRecordRanges() {
    const RangedValues values{settings_.videoFrameRate, settings_.videoQuality, settings_.maxSingleFileSize,
                              settings_.maxSingleFileTime};
    for (RangeIssue issue : tavrisk::checkRecordRanges(values)) {
        const RangeMessage message = rangeMessage(issue);
        view.showInformation(QString::fromUtf8(message.title), QString::fromUtf8(message.text));
    }
}

void RecordingSession::recordScreen(unsigned index) {
    logLine(kInfo, "录制第", static_cast<std::int64_t>(index) + 1, "块屏幕");
    QRect rect;
    if (!view.screenRectangle(index, settings_.showTask, rect)) {
        view.showInformation(QString::fromUtf8("错误"), QString::fromUtf8("屏幕index参数错误"));
        return;
    }
    startRecording(rect);
}

void RecordingSession::recordAllScreens() {
    logLine(kInfo, "录制所有屏幕");
    startRecording(view.allScreensRectangle(settings_.showTask));
}

void RecordingSession::recordRegion(const QRect& region) {
    logLine(kInfo, "区域录制");
    startRecording(recordRegionRect(region));
}

void RecordingSession::setStartButtonMode(int mode, const QString& pausedToolTip) {
    if (mode == 1) {
        view.setStartButton(QStringLiteral(":new/icon/res/icon_zanting.png"),
                            QString::fromUtf8("暂停录制"));
        return;
    }
    view.setStartButton(QStringLiteral(":new/icon/res/icon_start.png"),
                        pausedToolTip.isEmpty() ? QString::fromUtf8("开始录制") : pausedToolTip);
}

void RecordingSession::setScheduledBegin(bool enabled, const QDateTime& begin) {
    beginTimeEnabled_ = enabled;
    beginTime_ = begin;
}

void RecordingSession::setScheduledEnd(bool enabled, const QDateTime& end) {
    endTimeEnabled_ = enabled;
    endTime_ = end;
}

void RecordingSession::setScheduleArmed(bool armed) {
    if (armed && !isRunning(state_))
        state_ = SessionState::Scheduled;
    else if (!armed && state_ == SessionState::Scheduled)
        state_ = SessionState::Idle;
}

std::int64_t RecordingSession::encoderLastWriteTime() const {
    return encoder_ ? encoder_->lastWriteTime() : 0;
}

// The encoder stamps its opening and then every packet it writes; the run's
// start is stamped after the encoder opened, so only a packet is later.  A
// packet written in the instant between counts from the next one.
bool RecordingSession::firstFrameWritten() const {
    return !encoder_ || encoder_->lastWriteTime() > totalRunStart_;
}

std::int64_t RecordingSession::recordedMsNow() const {
    if (state_ != SessionState::Recording)
        return totalRecordedMs_;
    return totalRecordedMs_ + (steadyNowNs() - totalRunStart_) / 1000000;
}

}  // namespace tavrisk
