// stopRecording and the finishing threads that close the files afterwards.
#include "session/RecordingSession.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "platform/LitAreaWatch.h"
#include "session/SessionView.h"

#include <algorithm>
#include <chrono>

namespace tavrisk {
namespace {

constexpr auto kTrailerWait = std::chrono::seconds(10);
constexpr auto kAbruptGrace = std::chrono::milliseconds(500);
constexpr auto kInputAnswer = std::chrono::milliseconds(1000);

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
    QString why = QString::fromUtf8(fault == OutputFault::None ? "trailer not written" : outputFaultText(fault));
    if (fault == OutputFault::None && encoder.refusedPictures() > 0)
        why = QStringLiteral("%1 pictures the encoder refused").arg(encoder.refusedPictures());
    logLine(kError, "视频文件未能正常结束: ", encoder.outputPath(), " (", why, ")");
    noteRunFailure(QString::fromUtf8("视频文件未能正常结束: ") + encoder.outputPath() + " (" + why + ")");
}

}  // namespace

void RecordingSession::finishWorkers(bool abrupt, std::shared_ptr<RawVideoCapture> video,
                                     std::shared_ptr<RawAudioCapture> audio,
                                     std::shared_ptr<Encoder> encoder,
                                     CompletionAction completionAction, bool joinInputs) {
    if (abrupt) {
        if (encoder)
            encoder->requestStop();
        if (video)
            video->requestStop();
        if (audio)
            audio->requestStop();
        // A stalled encoder gets half a second; one that ends sooner is not
        // waited for longer.
        if (encoder)
            encoder->finish(kAbruptGrace);
        clearQueues(video, audio);
    } else if (encoder && !encoder->finish(kTrailerWait)) {
        clearQueues(video, audio);
    }
    // Whoever stops a worker joins its thread (the inputs of a split run on
    // into the next file).  A loop that returns after its stop flag lets
    // these end within one read.
    if (encoder)
        encoder->join();
    if (joinInputs && video) {
        // A frozen display holds the screen input in its read: the stop
        // does not wait for the display to come back.
        if (!video->waitLoopEnded(kInputAnswer)) {
            logLine(kError, "屏幕输入没有响应, 中断读取");
            video->breakOffRead();
        }
        video->join();
    }
    if (joinInputs && audio)
        audio->join();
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

    if (connecting_) {
        // A stream start still reaching its server: it is broken off, and
        // nothing was recorded.
        connecting_.reset();
        state_ = SessionState::Failed;
    }
    closeStallRestartGates();
    if (state_ == SessionState::Failed) {
        evidence_.failed();
        dropFailedWorkers();
    } else {
        if (videoInput_)
            videoInput_->requestStop();
        if (audioEnabled_ && audioInput_)
            audioInput_->requestStop();
        const std::int64_t totalMs = recordedMsNow();
        CompletionAction action = outputMode_ == OutputMode::File ? makeReportAction(totalMs) : CompletionAction();
        addFinishingThread([video = videoInput_, audio = audioEnabled_ ? audioInput_ : nullptr, encoder = encoder_,
                            action = std::move(action)]() mutable {
            finishWorkers(false, std::move(video), std::move(audio), std::move(encoder), std::move(action));
        });
    }

    if (settings_.useCamera) {
        view.closeCamera();
        settings_.useCamera = false;
    }
    litAreaWatch_.reset();
    state_ = SessionState::Stopped;
    setStartButtonMode(0);
    view.setStopButtonIcon(QStringLiteral(":new/icon/res/icon_stop.png"));
    totalRecordedMs_ = segmentRecordedMs_ = 0;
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
    segmentNumber_ = 1;
    closedSegmentsKB_ = 0;
    pauseLog_.clear();
    switching_ = false;
    if (commandLineMode_)
        view.quitApplication();
}

void RecordingSession::dropFailedWorkers() {
    // A start or a switch that failed leaves nothing worth finishing, but
    // inputs that ran across a split must still stop; they are joined (and
    // their queued frames freed) off this thread.
    tellWorkersToStop();
    const bool inputsRun = (videoInput_ && videoInput_->started()) || (audioInput_ && audioInput_->started());
    if (inputsRun) {
        addFinishingThread([video = videoInput_, audio = audioInput_, encoder = encoder_] {
            if (encoder)
                encoder->join();
            if (video)
                video->join();
            if (audio)
                audio->join();
            clearQueues(video, audio);
        });
    }
    videoInput_.reset();
    audioInput_.reset();
    encoder_.reset();
}

void RecordingSession::addFinishingThread(std::function<void()> body) {
    finishingThreads_.erase(std::remove_if(finishingThreads_.begin(), finishingThreads_.end(),
                                          [](const WorkerThread& t) { return t.ended(); }),
                           finishingThreads_.end());
    finishingThreads_.emplace_back("finishing", std::move(body));
}

void RecordingSession::joinFinishingThreads() {
    // A restart under way may still add a finishing thread: it goes first.
    cancelStallRestarts();
    for (WorkerThread& t : finishingThreads_)
        t.join();
    finishingThreads_.clear();
}

}  // namespace tavrisk
