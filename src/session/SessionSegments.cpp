// switchSegment: hand the current workers to a finishing thread, which closes
// (and in file mode hashes) the current file, and carry the same recording on
// into a new file or a new connection.  A size or time split runs here on the
// GUI thread; a stall restart runs on its own thread, and every step that
// touches the session or the user interface is handed to the GUI thread.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "session/HashReport.h"
#include "session/OutputFileName.h"
#include "session/SessionSegmentsGuiCall.h"
#include "session/SessionView.h"

#include <QFileInfo>

#include <chrono>
#include <thread>

namespace tavrisk {
namespace {

constexpr std::int64_t kSettleNs = 3'000'000'000;
constexpr auto kReconnectInterval = std::chrono::seconds(1);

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
// in file mode hashes the file they wrote.
void handOverWorkers(RecordingSession& s, bool abrupt) {
    RecordingSession::CompletionAction action;
    if (s.outputMode == OutputMode::File) {
        action = [&s, serial = s.recordingSerial, path = s.outputPath, written = s.encoder] {
            if (written && !written->outputComplete())
                s.noteUnfinishedFile(serial, path);
            hashFile(s.segmentHashes, s.hashLock, serial, path, 0, false);
        };
    }
    s.finishingThreads.emplace_back(&RecordingSession::finishWorkers, abrupt, s.videoInput,
                                    s.audioEnabled ? s.audioInput : nullptr, s.encoder,
                                    std::move(action));
}

// Sets the new workers running; a restart brings new inputs too.
void startNewWorkers(RecordingSession& s, bool withInputs) {
    if (withInputs) {
        s.videoInput->setBaseTime(s.elapsedMs);
        std::thread([v = s.videoInput] { v->run(); }).detach();
        if (s.audioEnabled && s.audioInput) {
            s.audioInput->setBaseTime(s.elapsedMs);
            std::thread([a = s.audioInput] { a->run(); }).detach();
        }
    }
    std::thread([e = s.encoder] { e->run(); }).detach();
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

// The inputs of a restart; a failed set-up has already stopped the session.
bool reopenInputs(RecordingSession& s, bool showVideoBox) {
    if (!s.setupAudioInput(false)) {
        logLine(kError, "重启捕获线程时音频设备初始化失败");
        return false;
    }
    if (s.setupVideoInput(s.captureRect, false))
        return true;
    logLine(kError, "重启捕获线程时视频设备初始化失败");
    if (showVideoBox)
        s.view.showInformation(text(kFailed), text(kRestartVideoFailed));
    return false;
}

// File mode, on the GUI thread: close the file, name the next one, open it.
bool switchFile(RecordingSession& s, bool restartCapture) {
    if (s.state != SessionState::Recording) {
        // Paused or stopped since the stall was seen: nothing to restart now;
        // after a resume the watchdog looks again.
        s.switching = false;
        return false;
    }
    handOverWorkers(s, restartCapture);
    s.closedSegmentsKB += fileKB(s.outputPath);
    if (s.segmentNumber == 1)
        s.segmentBase = pathWithoutExtension(s.outputPath);
    const int k = s.segmentNumber++;
    // A file already there under the split name (left by an earlier run, or
    // planted) is never written over: the next free name is taken instead.
    s.outputPath = freeFileName(
        s.segmentBase + "_" + QString::number(k) + extensionForFileType(s.settings.fileType), wallNow());

    if (restartCapture && !reopenInputs(s, true))
        return false;
    if (!s.openEncoderAtFreeName()) {
        failSwitch(s, restartCapture ? kRestartEncoderFailed : kSplitEncoderFailed);
        return false;
    }
    startNewWorkers(s, restartCapture);
    settle(s);
    return true;
}

// What a reconnection attempt needs, copied on the GUI thread.
struct StreamTarget {
    int serial = 0;
    std::shared_ptr<RawVideoCapture> video;
    std::shared_ptr<RawAudioCapture> audio;
    QString rtmpServer;
    std::int64_t elapsedMs = 0;
    int quality = 0;
};

bool stillRecording(const RecordingSession& s, int serial) {
    return s.state == SessionState::Recording && s.recordingSerial == serial;
}

}  // namespace

bool RecordingSession::switchSegment(bool restartCapture) {
    if (switching.exchange(true))
        return true;  // a switch is already under way
    switchSettleDeadline = 0;
    const QPointer<QObject> owner(this);
    bool ok = false;
    if (outputMode == OutputMode::File) {
        callOnGuiThread(owner, [&] { ok = switchFile(*this, restartCapture); });
        return ok;
    }

    // Stream mode reconnects: new inputs on the GUI thread, then one attempt
    // at the server each second, off it, for as long as the recording lasts.
    StreamTarget target;
    callOnGuiThread(owner, [&] {
        if (state != SessionState::Recording) {
            switching = false;
            return;
        }
        target.serial = recordingSerial;
        handOverWorkers(*this, true);
        ok = reopenInputs(*this, false);
    });
    while (ok) {
        bool attempt = false;
        callOnGuiThread(owner, [&] {
            attempt = stillRecording(*this, target.serial);
            if (!attempt) {
                // Paused meanwhile: the watchdog takes the stream up again
                // after the resume.  A new recording keeps its own flag.
                if (recordingSerial == target.serial)
                    switching = false;
                return;
            }
            target.video = videoInput;
            target.audio = audioEnabled ? audioInput : nullptr;
            target.rtmpServer = settings.rtmpServer;
            target.elapsedMs = elapsedMs;
            target.quality = settings.videoQuality;
        });
        if (!attempt)
            return false;
        auto next = std::make_shared<Encoder>(target.video, target.audio, QByteArray(),
                                              target.rtmpServer.toUtf8(), OutputMode::Stream);
        next->baseTimeMs = target.elapsedMs;
        next->setQuality(target.quality);
        if (next->open() == 0) {
            bool installed = false;
            callOnGuiThread(owner, [&] {
                if (!stillRecording(*this, target.serial)) {
                    if (recordingSerial == target.serial)
                        switching = false;
                    return;
                }
                encoder = std::move(next);
                startNewWorkers(*this, true);
                settle(*this);
                installed = true;
            });
            return installed;
        }
        next.reset();
        std::this_thread::sleep_for(kReconnectInterval);
    }
    return false;
}

}  // namespace tavrisk
