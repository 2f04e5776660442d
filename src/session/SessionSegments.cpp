// switchSegment: hand the current workers to a finishing thread, which closes
// (and in file mode hashes) the current file, and carry the same recording on
// into a new file or a new connection.  A size or time split runs here on the
// GUI thread and opens only the next file.  A stall restart runs on its own
// thread: it opens the new inputs and the encoder there, and hands each step
// that touches the session or the user interface to the GUI thread.
#include "session/RecordingSession.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "session/HashReport.h"
#include "session/InputOpening.h"
#include "session/OutputFileName.h"
#include "session/SessionSegmentsGuiCall.h"
#include "session/SessionView.h"

#include <QFileInfo>

#include <chrono>

namespace tavrisk {
namespace {

constexpr std::int64_t kSettleNs = 3'000'000'000;
constexpr auto kReconnectInterval = std::chrono::milliseconds(1000);

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kFailed = "出错";
const char* const kRestartVideoFailed =
    "检测到一段时间捕获画面失败，已经自动帮您保存视频文件并且启动新的视频录制\n"
    "但是重新初始化失败，请手动点击开始录制";
const char* const kRestartEncoderFailed =
    "检测到一段时间捕获画面失败，已经自动帮您保存视频文件并且启动新的视频录制\n"
    "但是打开编码器失败，请手动继续录制";
const char* const kSplitEncoderFailed = "自动切分文件后打开编码器失败\n请手动继续录制";

// A file's size in whole kilobytes.
std::int64_t fileKB(const QString& path) { return QFileInfo(path).size() / 1024; }

}  // namespace

// Steps shared by both modes: the old workers go to a finishing thread, which
// in file mode hashes the file they wrote.  A plain split leaves the inputs
// running into the next encoder, so its finishing thread does not join them.
void RecordingSession::handOverWorkers(bool abrupt) {
    RecordingSession::CompletionAction action;
    if (outputMode_ == OutputMode::File) {
        action = [this, serial = recordingSerial_, path = outputPath_, written = encoder_, log = evidence_.log()] {
            const bool complete = !written || written->outputComplete();
            if (!complete)
                noteUnfinishedFile(serial, path);
            SessionEvidence::fileClosed(log, path, hashRecordedFile(serial, path, 0, false), complete);
        };
    }
    addFinishingThread([abrupt, video = videoInput_, audio = audioEnabled_ ? audioInput_ : nullptr,
                          encoder = encoder_, action = std::move(action)]() mutable {
        RecordingSession::finishWorkers(abrupt, std::move(video), std::move(audio), std::move(encoder),
                                        std::move(action), abrupt);
    });
}

// Sets the new workers running; a restart brings new inputs too.
void RecordingSession::startNewWorkers(bool withInputs) {
    if (withInputs) {
        setInputClocks(elapsedMs_);
        videoInput_->start();
        if (audioEnabled_ && audioInput_)
            audioInput_->start();
    }
    encoder_->start();
    segmentRunStart_ = steadyNowNs();
}

// The new workers run: `switching` is released by the status tick once they
// have had 3 seconds to deliver.
void RecordingSession::settle() {
    segmentRecordedMs_ = 0;
    switchSettleDeadline_ = steadyNowNs() + kSettleNs;
}

void RecordingSession::failSwitch(const char* message) {
    logLine(kError, "重新初始化编码器失败");
    noteRunFailure(QString::fromUtf8("重新初始化编码器失败: ") + outputPath_);
    view.showInformation(text(kFailed), text(message));
    state_ = SessionState::Failed;
    stopRecording();
}

// Closes the current file and names the next one (file mode, GUI thread).
void RecordingSession::closeCurrentFile(bool restartCapture) {
    handOverWorkers(restartCapture);
    closedSegmentsKB_ += fileKB(outputPath_);
    if (segmentNumber_ == 1)
        segmentBase_ = pathWithoutExtension(outputPath_);
    const int k = segmentNumber_++;
    // A file already there under the split name (left by an earlier run, or
    // planted) is never written over: the next free name is taken instead.
    outputPath_ = freeFileName(
        segmentBase_ + "_" + QString::number(k) + extensionForFileType(settings_.fileType), wallNow());
}

// A size or time split, on the GUI thread: only the encoder is new.
bool RecordingSession::splitFile() {
    if (state_ != SessionState::Recording) {
        switching_ = false;
        return false;
    }
    closeCurrentFile(false);
    if (!openEncoderAtFreeName()) {
        failSwitch(kSplitEncoderFailed);
        return false;
    }
    startNewWorkers(false);
    settle();
    return true;
}

// What the restart thread works from, copied on the GUI thread.
struct RecordingSession::RestartPlan {
    int serial = 0;
    OutputMode outputMode = OutputMode::File;
    SessionSettings settings;
    QRect captureRect;
    bool recordLayered = false;
    EncoderRequest encoder;
};

bool RecordingSession::stillRecording(int serial) const {
    return state_ == SessionState::Recording && recordingSerial_ == serial;
}

// A restart that finds the recording paused or ended gives `switching` back
// (after a resume the watchdog looks again); a newer recording keeps its own.
void RecordingSession::abandon(int serial) {
    if (recordingSerial_ == serial)
        switching_ = false;
}

// GUI thread: the old workers go, and the plan for the new ones is fixed.
bool RecordingSession::beginRestart(RestartPlan& plan) {
    if (state_ != SessionState::Recording) {
        // Paused or stopped since the stall was seen: nothing to restart now.
        switching_ = false;
        return false;
    }
    plan.serial = recordingSerial_;
    plan.outputMode = outputMode_;
    if (outputMode_ == OutputMode::File)
        closeCurrentFile(true);
    else
        handOverWorkers(true);
    plan.settings = settings_;
    plan.captureRect = captureRect_;
    plan.recordLayered = recordLayered_;
    plan.encoder.path = outputPath_;
    plan.encoder.rtmpServer = settings_.rtmpServer;
    plan.encoder.outputMode = outputMode_;
    plan.encoder.quality = settings_.videoQuality;
    return true;
}

// GUI thread: the inputs the restart thread opened join the session; a
// failure has stopped it (and told the user where it should).
bool RecordingSession::applyRestartInputs(AudioOpening audio, VideoOpening video, bool videoBox) {
    if (!applyAudioInput(std::move(audio), false)) {
        logLine(kError, "重启捕获线程时音频设备初始化失败");
        return false;
    }
    if (applyVideoInput(std::move(video), false))
        return true;
    logLine(kError, "重启捕获线程时视频设备初始化失败");
    if (videoBox)
        view.showInformation(text(kFailed), text(kRestartVideoFailed));
    return false;
}

// GUI thread: the encoder the restart thread opened takes over.
bool RecordingSession::installEncoder(std::shared_ptr<Encoder> next, const QString& path) {
    if (outputMode_ == OutputMode::File)
        outputPath_ = path;
    evidence_.restarted(bool(next));
    if (!next) {
        encoder_.reset();
        failSwitch(kRestartEncoderFailed);
        return false;
    }
    encoder_ = std::move(next);
    // The time origin of the new workers is the moment they start.
    encoder_->setBaseTimeMs(elapsedMs_);
    if (outputMode_ == OutputMode::File) {
        segmentPaths_ << path;
        evidence_.fileOpened(path);
    }
    startNewWorkers(true);
    settle();
    return true;
}

// Restart thread.  The inputs are opened here; in file mode the encoder too,
// in stream mode one attempt at the server each second while it lasts.
bool RecordingSession::restart(GuiCallGate& gui) {
    RestartPlan plan;
    bool planned = false;
    gui.call([&] { planned = beginRestart(plan); });
    if (!planned)
        return false;

    AudioOpening audio = openAudioInput(plan.settings);
    VideoOpening video;
    if (!audio.failed)
        video = openVideoInput(plan.captureRect, plan.settings, plan.recordLayered);
    const bool inputsOpen = !audio.failed && video.outcome == VideoOpening::Outcome::Opened;
    plan.encoder.video = video.input;
    plan.encoder.audio = audio.enabled ? audio.input : nullptr;

    bool ok = false;
    if (plan.outputMode == OutputMode::File) {
        std::shared_ptr<Encoder> next;
        if (inputsOpen)
            next = tavrisk::openEncoder(plan.encoder);
        gui.call([&] {
            if (!stillRecording(plan.serial))
                return abandon(plan.serial);
            ok = applyRestartInputs(std::move(audio), std::move(video), true) &&
                 installEncoder(std::move(next), plan.encoder.path);
        });
        return ok;
    }

    gui.call([&] {
        if (!stillRecording(plan.serial))
            return abandon(plan.serial);
        ok = applyRestartInputs(std::move(audio), std::move(video), false);
    });
    while (ok) {
        bool attempt = false;
        gui.call([&] {
            attempt = stillRecording(plan.serial);
            if (!attempt)
                abandon(plan.serial);
        });
        if (!attempt)
            return false;
        if (std::shared_ptr<Encoder> next = tavrisk::openEncoder(plan.encoder)) {
            bool installed = false;
            gui.call([&] {
                if (!stillRecording(plan.serial))
                    return abandon(plan.serial);
                installed = installEncoder(std::move(next), plan.encoder.path);
            });
            return installed;
        }
        if (gui.waitClosed(kReconnectInterval))
            return false;
    }
    return false;
}

EncoderRequest RecordingSession::encoderRequest() const {
    EncoderRequest request;
    request.video = videoInput_;
    request.audio = audioEnabled_ ? audioInput_ : nullptr;
    request.path = outputPath_;
    request.rtmpServer = settings_.rtmpServer;
    request.outputMode = outputMode_;
    request.quality = settings_.videoQuality;
    request.baseTimeMs = elapsedMs_;
    return request;
}

bool RecordingSession::openEncoderAtFreeName() {
    EncoderRequest request = encoderRequest();
    encoder_ = tavrisk::openEncoder(request);
    outputFileError_ = request.fileError;
    if (outputMode_ == OutputMode::File)
        outputPath_ = request.path;
    if (!encoder_)
        return false;
    if (outputMode_ == OutputMode::File && !segmentPaths_.isEmpty())
        evidence_.fileOpened(outputPath_);
    if (outputMode_ == OutputMode::File)
        segmentPaths_ << outputPath_;
    return true;
}

void RecordingSession::startStallRestart() {
    if (switching_.exchange(true))
        return;  // a switch is already under way
    switchSettleDeadline_ = 0;
    // A restart of this recording still under way holds `switching`; what is
    // left has ended or belongs to a stopped recording, whose gate is closed.
    cancelStallRestarts();
    StallRestart next;
    next.gate = std::make_shared<GuiCallGate>();
    GuiCallGate* gate = next.gate.get();
    next.thread = WorkerThread("stall-restart", [this, gate] { restart(*gate); });
    stallRestarts_.push_back(std::move(next));
}

void RecordingSession::closeStallRestartGates() {
    for (StallRestart& r : stallRestarts_)
        r.gate->close();
}

void RecordingSession::cancelStallRestarts() {
    // Closing first lets a restart that waits on this thread give up, so the
    // join below cannot wait on a thread that waits for this one.
    for (StallRestart& r : stallRestarts_)
        r.gate->close();
    stallRestarts_.clear();
}

bool RecordingSession::switchSegment(bool restartCapture) {
    if (switching_.exchange(true))
        return true;  // a switch is already under way
    switchSettleDeadline_ = 0;
    if (!restartCapture && outputMode_ == OutputMode::File)
        return splitFile();
    // A restart called on the GUI thread (a stream's split falls here too):
    // the gate runs each step at once.
    GuiCallGate here;
    return restart(here);
}

}  // namespace tavrisk
