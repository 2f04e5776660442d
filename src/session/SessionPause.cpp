// Pausing and resuming as the bar shows them, and the status display: the
// recorded time (pauses never count) and the size of the files.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "session/SessionView.h"
#include "session/StatusText.h"

#include <QFileInfo>

namespace tavrisk {
namespace {
const char* const kTrayIcon = ":/new/icon/res/icon_tray.png";
}

void RecordingSession::pauseRecording() {
    // Nothing runs yet that could pause (a stream still reaching its server).
    if (!recording_ || !recording_->pause())
        return;
    logLine(kInfo, "-----暂停录制-----");
    if (view.isRegionFrameVisible())
        view.stopRegionBlinking();
    setStartButtonMode(0, QString::fromUtf8("继续录制"));
    state_ = SessionState::Paused;
    statusTimer.stop();
    blinkTimer.stop();
    view.setTrayIcon(QString::fromLatin1(kTrayIcon));
    view.setTrayToolTip(QString::fromUtf8("录制已经暂停..."));
}

void RecordingSession::resumeRecording() {
    logLine(kInfo, "-----继续录制-----");
    if (recording_)
        recording_->resume();
    if (view.isRegionFrameVisible())
        view.resumeRegionBlinking();
    setStartButtonMode(1);
    state_ = SessionState::Recording;
    statusTimer.start();
    blinkTimer.start();
    view.setTrayToolTip(QString::fromUtf8("正在录制中..."));
}

void RecordingSession::statusTick() {
    if (state_ != SessionState::Recording || !recording_)
        return;
    const RecordingStatus status = recording_->status();
    const bool stream = outputMode_ == OutputMode::Stream;
    const std::int64_t sizeKB = stream ? 0 : QFileInfo(status.currentPath).size() / 1024 + status.closedFilesKB;
    view.setTimeText(formatStatusText(status.recordedMs, stream, sizeKB));
}

void RecordingSession::blinkTick() {
    if (view.isWindowVisible())
        return;
    blinkBlank_ = !blinkBlank_;
    view.setTrayIcon(blinkBlank_ ? QString() : QString::fromLatin1(kTrayIcon));
}

}  // namespace tavrisk
