// stopRecording: the bar and the tray go back to rest, and the recording
// goes on finishing (closing, hashing, its report) on its own threads.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "session/SessionView.h"

#include <algorithm>

namespace tavrisk {

// Stops the current recording and parks it in finishing_, where it goes on closing on its own
// threads; does nothing without a current recording.
void RecordingSession::releaseRecording() {
    if (!recording_)
        return;
    recording_->stop();
    finishing_.push_back(std::move(recording_));
}

void RecordingSession::dropEndedRecordings() {
    finishing_.erase(std::remove_if(finishing_.begin(), finishing_.end(),
                                    [](const std::unique_ptr<Recording>& r) { return r->finished(); }),
                     finishing_.end());
}

void RecordingSession::stopRecording() {
    logLine(kInfo, "-----结束录制-----");
    statusTimer.stop();
    blinkTimer.stop();
    view.setStopButtonEnabled(false);

    // Read before releaseRecording moves recording_ away, so a split recording leaves outputPath_
    // naming its last segment.
    if (recording_ && outputMode_ == OutputMode::File)
        outputPath_ = recording_->status().currentPath;
    // Pruned before the current one is added, so finishing_ only grows by recordings that are
    // still finishing.
    dropEndedRecordings();
    releaseRecording();
    // The released recording's finisher holds its own reference, so only the session's link is
    // dropped here.
    evidence_.reset();

    if (settings_.useCamera) {
        view.closeCamera();
        // Cleared so that the next start's settings copy does not ask for the camera again.
        settings_.useCamera = false;
    }
    state_ = SessionState::Stopped;
    setStartButtonMode(0);
    view.setStopButtonIcon(QStringLiteral(":new/icon/res/icon_stop.png"));
    view.setTrayIcon(QStringLiteral(":/new/icon/res/icon_tray.png"));
    view.setTrayToolTip(QString::fromUtf8("支持多屏幕选择,区域选择,滚动录制以及定时录制"));
    view.endScrollAutomation();
    regionRecording_ = false;
    beginTimeEnabled_ = endTimeEnabled_ = false;
    view.setTimeText(outputMode_ == OutputMode::Stream ? QStringLiteral("00:00:00") : QStringLiteral("00:00:00/0MB"));
    if (view.isRegionFrameVisible()) {
        view.stopRegionBlinking();
        view.hideRegionFrame();
    }
    // A command-line run ends with its one recording.
    if (commandLineMode_)
        view.quitApplication();
}

// True while any released recording has not yet finished.
bool RecordingSession::hasFinishingThreads() const {
    return std::any_of(finishing_.begin(), finishing_.end(),
                       [](const std::unique_ptr<Recording>& r) { return !r->finished(); });
}

void RecordingSession::joinFinishingThreads() {
    // Each one's destructor waits for its result and joins its threads.
    finishing_.clear();
}

}  // namespace tavrisk
