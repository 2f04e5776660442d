// switchSegment: hand the current workers to a finishing thread, which closes
// (and in file mode hashes) the current file, and carry the same recording on
// into a new file or a new connection.  A size or time split runs here on the
// GUI thread and opens only the next file.  A stall restart runs on its own
// thread: it opens the new inputs and the encoder there, and hands each step
// that touches the session or the user interface to the GUI thread.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "session/CaptureRequest.h"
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

// The path without its extension.  Only a dot in the file name counts: a
// dotted directory of a name without extension must not cut the path.
std::int64_t fileKB(const QString& path) { return QFileInfo(path).size() / 1024; }

// Steps shared by both modes: the old workers go to a finishing thread, which
// in file mode hashes the file they wrote.  A plain split leaves the inputs
// running into the next encoder, so its finishing thread does not join them.
void handOverWorkers(RecordingSession& s, bool abrupt) {
    RecordingSession::CompletionAction action;
    if (s.outputMode == OutputMode::File) {
        action = [&s, serial = s.recordingSerial, path = s.outputPath, written = s.encoder] {
            if (written && !written->outputComplete())
                s.noteUnfinishedFile(serial, path);
            hashFile(s.segmentHashes, s.hashLock, serial, path, 0, false);
        };
    }
    s.addFinishingThread([abrupt, video = s.videoInput, audio = s.audioEnabled ? s.audioInput : nullptr,
                          encoder = s.encoder, action = std::move(action)]() mutable {
        RecordingSession::finishWorkers(abrupt, std::move(video), std::move(audio), std::move(encoder),
                                        std::move(action), abrupt);
    });
}

// Sets the new workers running; a restart brings new inputs too.
void startNewWorkers(RecordingSession& s, bool withInputs) {
    if (withInputs) {
        s.videoInput->setBaseTime(s.elapsedMs);
        s.videoInput->start();
        if (s.audioEnabled && s.audioInput) {
            s.audioInput->setBaseTime(s.elapsedMs);
            s.audioInput->start();
        }
    }
    s.encoder->start();
    s.segmentRunStart = steadyNowNs();
}

// The new workers run: `switching` is released by the status tick once they
// have had 3 seconds to deliver.
void settle(RecordingSession& s) {
    s.segmentRecordedMs = 0;
    s.switchSettleDeadline = steadyNowNs() + kSettleNs;
}

void failSwitch(RecordingSession& s, const char* message) {
    logLine(kError, "重新初始化编码器失败");
    noteRunFailure(QString::fromUtf8("重新初始化编码器失败: ") + s.outputPath);
    s.view.showInformation(text(kFailed), text(message));
    s.state = SessionState::Failed;
    s.stopRecording();
}

// Closes the current file and names the next one (file mode, GUI thread).
void closeCurrentFile(RecordingSession& s, bool restartCapture) {
    handOverWorkers(s, restartCapture);
    s.closedSegmentsKB += fileKB(s.outputPath);
    if (s.segmentNumber == 1)
        s.segmentBase = pathWithoutExtension(s.outputPath);
    const int k = s.segmentNumber++;
    // A file already there under the split name (left by an earlier run, or
    // planted) is never written over: the next free name is taken instead.
    s.outputPath = freeFileName(
        s.segmentBase + "_" + QString::number(k) + extensionForFileType(s.settings.fileType), wallNow());
}

// A size or time split, on the GUI thread: only the encoder is new.
bool splitFile(RecordingSession& s) {
    if (s.state != SessionState::Recording) {
        s.switching = false;
        return false;
    }
    closeCurrentFile(s, false);
    if (!s.openEncoderAtFreeName()) {
        failSwitch(s, kSplitEncoderFailed);
        return false;
    }
    startNewWorkers(s, false);
    settle(s);
    return true;
}

// What the restart thread works from, copied on the GUI thread.
struct RestartPlan {
    int serial = 0;
    OutputMode outputMode = OutputMode::File;
    SessionSettings settings;
    QRect captureRect;
    bool recordLayered = false;
    QString watermark;
    EncoderRequest encoder;
};

bool stillRecording(const RecordingSession& s, int serial) {
    return s.state == SessionState::Recording && s.recordingSerial == serial;
}

// A restart that finds the recording paused or ended gives `switching` back
// (after a resume the watchdog looks again); a newer recording keeps its own.
void abandon(RecordingSession& s, int serial) {
    if (s.recordingSerial == serial)
        s.switching = false;
}

// GUI thread: the old workers go, and the plan for the new ones is fixed.
bool beginRestart(RecordingSession& s, RestartPlan& plan) {
    if (s.state != SessionState::Recording) {
        // Paused or stopped since the stall was seen: nothing to restart now.
        s.switching = false;
        return false;
    }
    plan.serial = s.recordingSerial;
    plan.outputMode = s.outputMode;
    if (s.outputMode == OutputMode::File)
        closeCurrentFile(s, true);
    else
        handOverWorkers(s, true);
    plan.settings = s.settings;
    plan.captureRect = s.captureRect;
    plan.recordLayered = s.recordLayered;
    plan.watermark = s.settings.waterMarkType == WaterMarkType::None ? QString()
                                                   : watermarkFilter(s.settings.waterMarkType,
                                                                     s.settings.textWaterMark,
                                                                     s.settings.picWaterMark, s.captureRect);
    plan.encoder.path = s.outputPath;
    plan.encoder.rtmpServer = s.settings.rtmpServer;
    plan.encoder.outputMode = s.outputMode;
    plan.encoder.quality = s.settings.videoQuality;
    return true;
}

// GUI thread: the inputs the restart thread opened join the session; a
// failure has stopped it (and told the user where it should).
bool applyRestartInputs(RecordingSession& s, AudioOpening audio, VideoOpening video, bool videoBox) {
    if (!s.applyAudioInput(std::move(audio), false)) {
        logLine(kError, "重启捕获线程时音频设备初始化失败");
        return false;
    }
    if (s.applyVideoInput(std::move(video), false))
        return true;
    logLine(kError, "重启捕获线程时视频设备初始化失败");
    if (videoBox)
        s.view.showInformation(text(kFailed), text(kRestartVideoFailed));
    return false;
}

// GUI thread: the encoder the restart thread opened takes over.
bool installEncoder(RecordingSession& s, std::shared_ptr<Encoder> next, const QString& path) {
    if (s.outputMode == OutputMode::File)
        s.outputPath = path;
    if (!next) {
        s.encoder.reset();
        failSwitch(s, kRestartEncoderFailed);
        return false;
    }
    s.encoder = std::move(next);
    // The time origin of the new workers is the moment they start.
    s.encoder->baseTimeMs = s.elapsedMs;
    if (s.outputMode == OutputMode::File)
        s.segmentPaths << path;
    startNewWorkers(s, true);
    settle(s);
    return true;
}

// Restart thread.  The inputs are opened here; in file mode the encoder too,
// in stream mode one attempt at the server each second while it lasts.
bool restart(RecordingSession& s, GuiCallGate& gui) {
    RestartPlan plan;
    bool planned = false;
    gui.call([&] { planned = beginRestart(s, plan); });
    if (!planned)
        return false;

    AudioOpening audio = openAudioInput(plan.settings);
    VideoOpening video;
    if (!audio.failed)
        video = openVideoInput(plan.captureRect, plan.settings, plan.recordLayered, plan.watermark);
    const bool inputsOpen = !audio.failed && video.outcome == VideoOpening::Outcome::Opened;
    plan.encoder.video = video.input;
    plan.encoder.audio = audio.enabled ? audio.input : nullptr;

    bool ok = false;
    if (plan.outputMode == OutputMode::File) {
        std::shared_ptr<Encoder> next;
        if (inputsOpen)
            next = openEncoder(plan.encoder);
        gui.call([&] {
            if (!stillRecording(s, plan.serial))
                return abandon(s, plan.serial);
            ok = applyRestartInputs(s, std::move(audio), std::move(video), true) &&
                 installEncoder(s, std::move(next), plan.encoder.path);
        });
        return ok;
    }

    gui.call([&] {
        if (!stillRecording(s, plan.serial))
            return abandon(s, plan.serial);
        ok = applyRestartInputs(s, std::move(audio), std::move(video), false);
    });
    while (ok) {
        bool attempt = false;
        gui.call([&] {
            attempt = stillRecording(s, plan.serial);
            if (!attempt)
                abandon(s, plan.serial);
        });
        if (!attempt)
            return false;
        if (std::shared_ptr<Encoder> next = openEncoder(plan.encoder)) {
            bool installed = false;
            gui.call([&] {
                if (!stillRecording(s, plan.serial))
                    return abandon(s, plan.serial);
                installed = installEncoder(s, std::move(next), plan.encoder.path);
            });
            return installed;
        }
        if (gui.waitClosed(kReconnectInterval))
            return false;
    }
    return false;
}

}  // namespace

bool RecordingSession::openEncoderAtFreeName() {
    EncoderRequest request;
    request.video = videoInput;
    request.audio = audioEnabled ? audioInput : nullptr;
    request.path = outputPath;
    request.rtmpServer = settings.rtmpServer;
    request.outputMode = outputMode;
    request.quality = settings.videoQuality;
    request.baseTimeMs = elapsedMs;
    encoder = tavrisk::openEncoder(request);
    if (outputMode == OutputMode::File)
        outputPath = request.path;
    if (!encoder)
        return false;
    if (outputMode == OutputMode::File)
        segmentPaths << outputPath;
    return true;
}

void RecordingSession::startStallRestart() {
    if (switching.exchange(true))
        return;  // a switch is already under way
    switchSettleDeadline = 0;
    // A restart of this recording still under way holds `switching`; what is
    // left has ended or belongs to a stopped recording, whose gate is closed.
    cancelStallRestarts();
    StallRestart next;
    next.gate = std::make_shared<GuiCallGate>();
    GuiCallGate* gate = next.gate.get();
    next.thread = WorkerThread("stall-restart", [this, gate] { restart(*this, *gate); });
    stallRestarts.push_back(std::move(next));
}

void RecordingSession::closeStallRestartGates() {
    for (StallRestart& r : stallRestarts)
        r.gate->close();
}

void RecordingSession::cancelStallRestarts() {
    // Closing first lets a restart that waits on this thread give up, so the
    // join below cannot wait on a thread that waits for this one.
    for (StallRestart& r : stallRestarts)
        r.gate->close();
    stallRestarts.clear();
}

bool RecordingSession::switchSegment(bool restartCapture) {
    if (switching.exchange(true))
        return true;  // a switch is already under way
    switchSettleDeadline = 0;
    if (!restartCapture && outputMode == OutputMode::File)
        return splitFile(*this);
    // A restart called on the GUI thread (a stream's split falls here too):
    // the gate runs each step at once.
    GuiCallGate here;
    return restart(*this, here);
}

}  // namespace tavrisk
