// startRecording: name the file, prepare the window, open the inputs and the
// encoder, and set the workers running.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/EncoderConnect.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/RecordingClock.h"
#include "platform/Clock.h"
#include "platform/LitAreaWatch.h"
#include "session/OutputFileName.h"
#include "session/SessionView.h"

#include <cstring>

namespace tavrisk {
namespace {
const char* const kToolTipTime = "yyyy/MM/dd hh:mm:ss";
}

void RecordingSession::showTrayRecordingToolTip() {
    QString tip = QString::fromUtf8("正在录制中...");
    if (endTimeEnabled_) {
        tip += QString::fromUtf8("定时任务结束时间：") + endTime_.toString(kToolTipTime);
    } else if (settings_.reachTimeStop && !commandLineMode_) {
        const QDateTime reach = wallNow().addSecs(qint64(settings_.maxSingleFileTime) * 3600);
        tip += QString::fromUtf8("达到指定录制时长时间：") + reach.toString(kToolTipTime);
    }
    view.setTrayToolTip(tip);
}

void RecordingSession::failStart() {
    state_ = SessionState::Failed;
    stopRecording();
}

bool RecordingSession::openEncoder() {
    segmentPaths_.clear();
    outputFaultRestarted_ = false;
    elapsedMs_ = 0;
    if (openEncoderAtFreeName())
        return true;
    logLine(kError, "初始化编码器失败");
    if (outputMode_ == OutputMode::Stream)
        view.showInformation(QString::fromUtf8("连接失败"),
                             QString::fromUtf8("无法连接到服务器，请确保您已经配置了一个有效的流媒体服务。"));
    else if (outputFileError_ != 0)
        // The user can act on the cause (a folder without write permission,
        // a full disk), where the bare failure says nothing.
        view.showInformation(QString::fromUtf8("录制失败"),
                             QString::fromUtf8("初始化解码器失败。\n无法创建视频文件 ") + outputPath_ + ": " +
                                 QString::fromLocal8Bit(std::strerror(outputFileError_)));
    else
        view.showInformation(QString::fromUtf8("录制失败"), QString::fromUtf8("初始化解码器失败。"));
    failStart();
    return false;
}

// One recording clock for both inputs: the encoder matches pictures to
// sound by their stamps, so the two must count from the same instant.
void RecordingSession::setInputClocks(std::int64_t ms) {
    auto clock = std::make_shared<RecordingClock>();
    clock->set(ms, steadyNowNs());
    if (videoInput_)
        videoInput_->setClock(clock);
    if (audioEnabled_ && audioInput_)
        audioInput_->setClock(clock);
}

// False when the system could not start a thread for the picture or the
// encoder (out of memory or of threads): nothing would ever be recorded.
bool RecordingSession::startWorkerThreads() {
    setInputClocks(0);
    // Each worker owns the thread of its loop; whoever stops it joins it.
    videoInput_->start();
    if (audioEnabled_ && audioInput_)
        audioInput_->start();
    encoder_->start();
    return videoInput_->started() && encoder_->started();
}

void RecordingSession::startRecording(const QRect& rect) {
    logLine(kInfo, "-----开始录制-----");
    if (beforeStartHook_)
        beforeStartHook_();
    // Every start, whatever asked for it (a screen, all screens, a region, a
    // scroll, a schedule, the command line): stored settings may hold any
    // number, and the encoder and the splits take them as they are.
    checkRecordRanges();
    ++recordingSerial_;
    captureRect_ = rect;
    // What the report of this recording will note, from its inputs' set-up on.
    areaOffScreenSince_ = QDateTime();
    areaFrozen_ = false;
    offScreenNotes_.clear();
    inputGaps_.clear();
    soundMissing_ = false;
    // Finishing threads of earlier recordings run on; the ended ones are
    // joined as new ones are added, the rest when the program quits.
    setStartButtonMode(1);

    if (outputMode_ == OutputMode::File) {
        refreshFileName();
        if (!ensureOutputDirectory(outputPath_)) {
            // Nothing started: the start button goes back to what it showed.
            setStartButtonMode(0);
            view.showInformation(
                QString::fromUtf8("目录不存在"),
                QString::fromUtf8("保存视频文件的目录不存在，请先更改保存目录然后再开始录制  "));
            return;
        }
    }

    view.showCompact();
    view.setTrayIcon(QStringLiteral(":/new/icon/res/icon_tray.png"));
    showTrayRecordingToolTip();
    view.setTimeToolTip(QString::fromUtf8("录制时间/录制文件大小"));
    view.setStartButtonEnabled(true);
    view.setStopButtonEnabled(true);
    view.resetTimeLabel(outputMode_ == OutputMode::Stream);

    if (!setupVideoInput(captureRect_, true))
        return;
    watchMonitorsUnder(captureRect_);
    if (!setupAudioInput(true))
        return;
    if (outputMode_ == OutputMode::Stream) {
        connectStream();
        return;
    }
    if (!openEncoder())
        return;
    beginRecording();
}

void RecordingSession::beginRecording() {
    if (!startWorkerThreads()) {
        logLine(kError, "录制线程无法启动");
        view.showInformation(QString::fromUtf8("录制失败"),
                             QString::fromUtf8("系统无法为录制启动线程（内存或线程数不足），录制没有开始。"));
        failStart();
        return;
    }

    state_ = SessionState::Recording;
    elapsedMs_ = 0;
    totalRunStart_ = segmentRunStart_ = steadyNowNs();
    startText_ = reportTimeText(wallNow());
    startClocks_ = readClocks();
    if (outputMode_ == OutputMode::File)
        evidence_.begin(settings_, captureRect_, outputPath_, videoInput_->sourceKind());
    statusTimer.start();
    blinkTimer.start();
}

}  // namespace tavrisk
