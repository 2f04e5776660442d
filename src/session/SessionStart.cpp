// startRecording: name the file, prepare the window, and start a Recording;
// what a failed start tells the user.
#include "session/RecordingSession.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "platform/CaptureDevices.h"
#include "platform/Clock.h"
#include "recording/OutputFileName.h"
#include "session/CaptureRequest.h"
#include "session/SessionEvidence.h"
#include "session/SessionSummary.h"
#include "session/SessionView.h"

#include <QMetaObject>

#include <cstring>

namespace tavrisk {
namespace {

const char* const kToolTipTime = "yyyy/MM/dd hh:mm:ss";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// What the user can do about a screen that cannot be read, by what reads it
// on this system.
QString screenFailureText() {
    const CaptureInput screen = resolveCaptureInput(kScreenInput.format, kScreenInput.device);
    if (screen.format == kScreenCastFormat)
        return text("无法通过桌面门户(xdg-desktop-portal)的屏幕共享读取屏幕画面，录制没有开始。\n"
                    "请确认桌面门户及其后端正在运行，并在询问时允许共享屏幕，然后重新开始录制。");
    return text("无法读取 X 显示 %1 的画面，录制没有开始。\n"
                "请检查 DISPLAY 环境变量是否指向正在运行的显示，以及本程序是否有权访问它"
                "(XAUTHORITY 或 xhost)，然后重新开始录制。")
        .arg(QString::fromUtf8(screen.device));
}

}  // namespace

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
    // A start that failed has nothing running to close: it is let go at once.
    if (!finishing_.empty())
        finishing_.back()->stop().wait();
    dropEndedRecordings();
}

RecordingSetup RecordingSession::setupFor(const QRect& rect) {
    RecordingSetup setup;
    setup.settings = settings_;
    setup.outputMode = outputMode_;
    setup.captureRect = rect;
    setup.recordLayered = recordLayered_;
    setup.commandLineMode = commandLineMode_;
    setup.firstPath = outputPath_;
    setup.endTimeEnabled = endTimeEnabled_;
    setup.endTime = endTime_;
    setup.watermarkFilter = [s = settings_](const QRect& area) {
        return watermarkFilter(s.waterMarkType, s.textWaterMark, s.picWaterMark, area);
    };
    evidence_ = std::make_shared<SessionEvidence>();
    setup.journal = evidence_;
    if (outputMode_ != OutputMode::File)
        return setup;
    // What the report says besides the recording's own result is fixed now.
    FinishedRecording fixed;
    fixed.serial = recordingSerial_;
    fixed.showFolder = settings_.showFolder;
    fixed.pdfSummary = settings_.pdfSummary;
    fixed.pdfThumbnailSeconds = settings_.pdfThumbnailSeconds;
    fixed.captureRect = rect;
    fixed.screenText = screensShowing(rect);
    // The writer is copied now: the session may be re-wired before the
    // recording ends.  The session outlives the recording (its destructor
    // joins every recording's threads).
    setup.finisher = [this, fixed, evidence = evidence_, writer = reportWriter_](const RecordingResult& result) {
        finishRecording(fixed, result, evidence, writer);
    };
    return setup;
}

void RecordingSession::showStartFailure(const StartOutcome& outcome) {
    switch (outcome.failure) {
    case StartFailure::None:
        return;
    case StartFailure::ScreenDevice:
        view.showInformation(text("无法读取屏幕"), screenFailureText());
        return;
    case StartFailure::Watermark:
        view.showInformation(text("出错"), settings_.waterMarkType == WaterMarkType::Text
                                               ? text("添加文字水印失败  ")
                                               : text("添加图片水印失败,请检查图片路径是否正确  "));
        return;
    case StartFailure::SoundDevice:
        view.showInformation(text("无法打开声音设备"),
                             text("声音设备“%1”刚才还能使用，现在却无法打开，录制没有开始。\n"
                                  "请检查声音服务器(PulseAudio 或 PipeWire)是否仍在运行，"
                                  "或在设置中选择其他声音设备，然后重新开始录制。")
                                 .arg(settings_.audioDev));
        return;
    case StartFailure::Encoder:
        if (outcome.fileError != 0)
            // The user can act on the cause (a folder without write
            // permission, a full disk), where the bare failure says nothing.
            view.showInformation(text("录制失败"), text("初始化解码器失败。\n无法创建视频文件 ") + outputPath_ +
                                                       ": " + QString::fromLocal8Bit(std::strerror(outcome.fileError)));
        else
            view.showInformation(text("录制失败"), text("初始化解码器失败。"));
        return;
    case StartFailure::Threads:
        logLine(kError, "录制线程无法启动");
        view.showInformation(text("录制失败"),
                             text("系统无法为录制启动线程（内存或线程数不足），录制没有开始。"));
        return;
    }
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

    // The events come from the recording's threads: each is carried to this
    // thread, and one of a recording that is no longer the current one is
    // dropped there.
    const int serial = recordingSerial_;
    recording_ = std::make_unique<Recording>(setupFor(rect), [this, serial](const RecordingEvent& event) {
        QMetaObject::invokeMethod(this, [this, serial, event] { onEvent(serial, event); }, Qt::QueuedConnection);
    });
    // A stream's server is reached off this thread; meanwhile the session
    // counts as recording, and a stop breaks the attempt off.
    state_ = SessionState::Recording;
    const StartOutcome outcome = recording_->start();
    if (outcome.screenFellBack && recordLayered_)
        view.showInformation(text("启用录制分层窗口失败"),
                             text("如果您正在录制QQ等分层窗口,这些窗口将不会被录制进视频！如果不是请忽视该提醒。"));
    if (outcome.soundMissing)
        view.showTrayMessage(text("提示"), text("音频设备无效，当前录制的视频将不会录制声音。"));
    if (outcome.failure != StartFailure::None) {
        showStartFailure(outcome);
        failStart();
        return;
    }
    if (!outcome.connecting)
        presentRecording();
}

// The recording runs: the time label and the tray follow it.
void RecordingSession::presentRecording() {
    statusTimer.start();
    blinkTimer.start();
}

}  // namespace tavrisk
