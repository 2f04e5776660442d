// Pausing and resuming, and the duration accounting on the steady clock:
// pauses never count, wall-clock changes have no effect.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "session/SessionView.h"
#include "session/StatusText.h"

#include <QFileInfo>

namespace tavrisk {
namespace {
const char* const kTrayIcon = ":/new/icon/res/icon_tray.png";
}

void RecordingSession::pauseRecording() {
    logLine(kInfo, "-----暂停录制-----");
    if (videoInput)
        videoInput->paused = true;
    if (audioEnabled && audioInput)
        audioInput->paused = true;
    if (encoder)
        encoder->paused = true;
    if (view.isRegionFrameVisible())
        view.stopRegionBlinking();
    setStartButtonMode(0, QString::fromUtf8("继续录制"));
    state = SessionState::Paused;
    statusTimer.stop();
    blinkTimer.stop();
    view.setTrayIcon(QString::fromLatin1(kTrayIcon));
    view.setTrayToolTip(QString::fromUtf8("录制已经暂停..."));

    const std::int64_t now = steadyNowNs();
    totalRecordedMs += (now - totalRunStart) / 1000000;
    segmentRecordedMs += (now - segmentRunStart) / 1000000;
    pauseLog += reportTimeText(wallNow()) + QString::fromUtf8("暂停录制");
}

void RecordingSession::resumeRecording() {
    logLine(kInfo, "-----继续录制-----");
    if (videoInput) {
        videoInput->setBaseTime(elapsedMs);
        videoInput->resume();
    }
    if (audioEnabled && audioInput) {
        audioInput->setBaseTime(elapsedMs);
        audioInput->resume();
    }
    if (encoder)
        encoder->resume();
    if (view.isRegionFrameVisible())
        view.resumeRegionBlinking();
    setStartButtonMode(1);
    state = SessionState::Recording;
    totalRunStart = segmentRunStart = steadyNowNs();
    statusTimer.start();
    blinkTimer.start();
    view.setTrayToolTip(QString::fromUtf8("正在录制中..."));
    pauseLog += QStringLiteral(",\t") + reportTimeText(wallNow()) + QString::fromUtf8("继续录制\n");
}

std::int64_t RecordingSession::currentFileSizeKB() const {
    return QFileInfo(outputPath).size() / 1024 + closedSegmentsKB;
}

void RecordingSession::statusTick() {
    if (state != SessionState::Recording)
        return;
    elapsedMs = totalRecordedMs + (steadyNowNs() - totalRunStart) / 1000000;
    const bool stream = outputMode == OutputMode::Stream;
    view.setTimeText(formatStatusText(elapsedMs, stream, stream ? 0 : currentFileSizeKB()));
    runAutoChecks();
    if (statusTickHook)
        statusTickHook();
}

void RecordingSession::blinkTick() {
    if (view.isWindowVisible())
        return;
    blinkBlank_ = !blinkBlank_;
    view.setTrayIcon(blinkBlank_ ? QString() : QString::fromLatin1(kTrayIcon));
}

}  // namespace tavrisk
