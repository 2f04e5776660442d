// stopRecording and the finishing threads that close the files afterwards.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "session/SessionView.h"

#include <chrono>

namespace tavrisk {
namespace {

constexpr std::int64_t kTrailerWaitNs = 10'000'000'000;
constexpr auto kAbruptGrace = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

void clearQueues(const std::shared_ptr<RawVideoCapture>& video,
                 const std::shared_ptr<RawAudioCapture>& audio) {
    if (video)
        video->clearFrames();
    if (audio)
        audio->clearFrames();
}

// Whoever started the run learns which file is not what it should be: the
// run log, standard error and the exit status.
void tellIfUnfinished(const Encoder& encoder) {
    if (!encoder.writesFile() || encoder.outputComplete())
        return;
    const OutputFault fault = encoder.outputFault();
    const QString why = QString::fromUtf8(fault == OutputFault::None ? "trailer not written" : outputFaultText(fault));
    logLine(kError, "视频文件未能正常结束: ", encoder.outputPath(), " (", why, ")");
    noteRunFailure(QString::fromUtf8("视频文件未能正常结束: ") + encoder.outputPath() + " (" + why + ")");
}

}  // namespace

void RecordingSession::finishWorkers(bool abrupt, std::shared_ptr<RawVideoCapture> video,
                                     std::shared_ptr<RawAudioCapture> audio,
                                     std::shared_ptr<Encoder> encoder,
                                     CompletionAction completionAction) {
    if (encoder)
        encoder->stopRequested = true;
    if (abrupt) {
        if (video)
            video->stopRequested = true;
        if (audio)
            audio->stopRequested = true;
        std::this_thread::sleep_for(kAbruptGrace);
        if (encoder)
            encoder->writeTrailer();
        clearQueues(video, audio);
    } else {
        const std::int64_t begin = steadyNowNs();
        while (encoder && !encoder->finished) {
            if (steadyNowNs() - begin > kTrailerWaitNs) {
                encoder->writeTrailer();
                clearQueues(video, audio);
                break;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    if (encoder)
        tellIfUnfinished(*encoder);
    if (completionAction)
        completionAction();
}

void RecordingSession::stopRecording() {
    logLine(kInfo, "-----结束录制-----");
    statusTimer.stop();
    blinkTimer.stop();
    view.setStopButtonEnabled(false);

    if (state == SessionState::Failed) {
        // A start or a switch that failed leaves nothing worth finishing.
        videoInput.reset();
        audioInput.reset();
        encoder.reset();
    } else {
        if (videoInput)
            videoInput->stopRequested = true;
        if (audioEnabled && audioInput)
            audioInput->stopRequested = true;
        const std::int64_t totalMs = recordedMsNow();
        CompletionAction action = outputMode == OutputMode::File ? makeReportAction(totalMs) : CompletionAction();
        finishingThreads.emplace_back(&RecordingSession::finishWorkers, false, videoInput,
                                      audioEnabled ? audioInput : nullptr, encoder,
                                      std::move(action));
    }

    if (settings.useCamera) {
        view.closeCamera();
        settings.useCamera = false;
    }
    state = SessionState::Stopped;
    setStartButtonMode(0);
    view.setStopButtonIcon(QStringLiteral(":new/icon/res/icon_stop.png"));
    totalRecordedMs = segmentRecordedMs = 0;
    view.setTrayIcon(QStringLiteral(":/new/icon/res/icon_tray.png"));
    view.setTrayToolTip(QString::fromUtf8("支持多屏幕选择,区域选择,滚动录制以及定时录制"));
    view.endScrollAutomation();
    regionRecording = false;
    beginTimeEnabled = endTimeEnabled = false;
    view.setTimeText(outputMode == OutputMode::Stream ? QStringLiteral("00:00:00") : QStringLiteral("00:00:00/0MB"));
    if (view.isRegionFrameVisible()) {
        view.stopRegionBlinking();
        view.hideRegionFrame();
    }
    segmentNumber = 1;
    closedSegmentsKB = 0;
    pauseLog.clear();
    switching = false;
    if (commandLineMode)
        view.quitApplication();
}

void RecordingSession::joinFinishingThreads() {
    for (std::thread& t : finishingThreads)
        if (t.joinable())
            t.join();
    finishingThreads.clear();
}

}  // namespace tavrisk
