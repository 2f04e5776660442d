// Construction, the start operations that pick a rectangle, and what the
// session reads of its running recording.
#include "session/RecordingSession.h"

#include "app/RecordRanges.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "platform/Clock.h"
#include "session/CaptureRequest.h"
#include "session/SessionEvidence.h"
#include "session/SessionView.h"

namespace tavrisk {

// The report writer defaults to writeRecordingReport; the status timer is set to tick every 200 ms
// and the blink timer every 800 ms, each calling its own slot whenever it fires.
RecordingSession::RecordingSession(SessionView& v, QObject* parent) : QObject(parent), view(v) {
    reportWriter_ = writeRecordingReport;
    statusTimer.setInterval(200);
    blinkTimer.setInterval(800);
    connect(&statusTimer, &QTimer::timeout, this, &RecordingSession::statusTick);
    connect(&blinkTimer, &QTimer::timeout, this, &RecordingSession::blinkTick);
}

// The running recording is released first, and the finishing threads are joined only after that.
RecordingSession::~RecordingSession() {
    // A recording still running here (a test, an abnormal end) is stopped;
    // every recording's destructor joins its threads.
    releaseRecording();
    joinFinishingThreads();
}

// The four settings are checked together, and each issue found gets its own information box, so
// several may show in a row and none show when all values are in range.
void RecordingSession::checkRecordRanges() {
    const RangedValues values{settings_.videoFrameRate, settings_.videoQuality, settings_.maxSingleFileSize,
                              settings_.maxSingleFileTime};
    for (RangeIssue issue : tavrisk::checkRecordRanges(values)) {
        const RangeMessage message = rangeMessage(issue);
        view.showInformation(QString::fromUtf8(message.title), QString::fromUtf8(message.text));
    }
}

void RecordingSession::recordScreen(unsigned index) {
    // The index counts from zero but the log counts from one, so index 0 logs screen 1; the
    // widening cast keeps index + 1 from wrapping at the unsigned maximum.
    logLine(kInfo, "录制第", static_cast<std::int64_t>(index) + 1, "块屏幕");
    QRect rect;
    // An index the view cannot map to a screen rectangle shows an error, and no recording starts.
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
    // The chosen region goes through recordRegionRect before it becomes the recording rectangle.
    startRecording(recordRegionRect(region));
}

void RecordingSession::setStartButtonMode(int mode, const QString& pausedToolTip) {
    // Mode 1 shows the pause icon; any other mode shows the start icon, with pausedToolTip as its
    // tip or the default start text when that tip is empty.
    if (mode == 1) {
        view.setStartButton(QStringLiteral(":new/icon/res/icon_zanting.png"),
                            QString::fromUtf8("暂停录制"));
        return;
    }
    view.setStartButton(QStringLiteral(":new/icon/res/icon_start.png"),
                        pausedToolTip.isEmpty() ? QString::fromUtf8("开始录制") : pausedToolTip);
}

void RecordingSession::setSettings(const SessionSettings& settings) {
    settings_ = settings;
    // Only the split limits reach a recording that is already running; the rest of the settings
    // are just stored.
    if (recording_)
        recording_->setSplitLimits(settings);
}

void RecordingSession::setScheduledBegin(bool enabled, const QDateTime& begin) {
    beginTimeEnabled_ = enabled;
    beginTime_ = begin;
}

void RecordingSession::setScheduledEnd(bool enabled, const QDateTime& end) {
    endTimeEnabled_ = enabled;
    endTime_ = end;
    // The end time is forwarded to a running recording, while a scheduled begin is only stored.
    if (recording_)
        recording_->setScheduledEnd(enabled, end);
}

void RecordingSession::setScheduleArmed(bool armed) {
    // Arming never overrides a running state, and disarming returns to Idle only from Scheduled.
    if (armed && !isRunning(state_))
        state_ = SessionState::Scheduled;
    else if (!armed && state_ == SessionState::Scheduled)
        state_ = SessionState::Idle;
}

QString RecordingSession::outputPath() const {
    // During a file recording, this returns the current file of the recording, which may differ
    // from the stored outputPath_.
    if (recording_ && outputMode_ == OutputMode::File)
        return recording_->status().currentPath;
    return outputPath_;
}

// Without a recording, these getters give neutral values: 0 ms, no audio, file number 1 and empty
// texts.
std::int64_t RecordingSession::recordedMsNow() const { return recording_ ? recording_->status().recordedMs : 0; }
std::int64_t RecordingSession::recordedMsAtPause() const {
    return recording_ ? recording_->status().recordedMsAtPause : 0;
}
bool RecordingSession::audioEnabled() const { return recording_ && recording_->status().audioEnabled; }
int RecordingSession::segmentNumber() const { return recording_ ? recording_->status().fileNumber : 1; }
QString RecordingSession::pauseLog() const { return recording_ ? recording_->status().pauseText : QString(); }
QString RecordingSession::startText() const { return recording_ ? recording_->status().startText : QString(); }
bool RecordingSession::switching() const { return recording_ && recording_->status().switching; }
bool RecordingSession::switchSettling() const { return recording_ && recording_->status().settling; }
bool RecordingSession::firstFrameWritten() const {
    // This reads true when there is no recording or no encoder, so only a live encoder still
    // waiting for its first frame yields false.
    return !recording_ || !recording_->currentEncoder() || recording_->status().firstFrameWritten;
}

std::shared_ptr<Encoder> RecordingSession::currentEncoder() const {
    return recording_ ? recording_->currentEncoder() : nullptr;
}
std::shared_ptr<RawVideoCapture> RecordingSession::currentVideoInput() const {
    return recording_ ? recording_->currentVideoInput() : nullptr;
}
std::shared_ptr<RawAudioCapture> RecordingSession::currentAudioInput() const {
    return recording_ ? recording_->currentAudioInput() : nullptr;
}

std::int64_t RecordingSession::encoderLastWriteTime() const {
    const std::shared_ptr<Encoder> encoder = currentEncoder();
    return encoder ? encoder->lastWriteTime() : 0;
}

void RecordingSession::backdateSegmentStart(std::int64_t ns) {
    // Without a recording, this test hook does nothing.
    if (recording_)
        recording_->backdateFileStartForTest(ns);
}

}  // namespace tavrisk
