// What the user learns of a running recording's events: tray messages, boxes,
// and the stops it made by itself.  GUI thread.
#include "session/RecordingSession.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "session/SessionView.h"

namespace tavrisk {
namespace {

// Each message below is kept as UTF-8 bytes, so it is decoded as UTF-8 here; any other decoding
// would garble the non-Latin text in the tray and the boxes.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kNoticeTitle = "提示";
const char* const kFailed = "出错";
const char* const kStreamLost = "已与流服务器断开连接,正在重新连接...";
const char* const kFileRestarted =
    "检测到过去的20s内无法正常捕获视频或者音频，已保存视频并且自动开启了新的视频录制";
const char* const kScheduledEnd = "定时任务达到了结束时间，自动结束录制";
const char* const kDurationReached = "达到了指定时长自动结束录制";
const char* const kAreaOffScreen =
    "录制区域有一部分已不在屏幕上（显示器关闭或屏幕布局改变），这期间录制的画面是静止的";
const char* const kAreaUnlit =
    "录制区域有一部分所在的显示器已关闭，这期间录制的这部分画面不是显示器上显示的内容";
const char* const kOutputLost = "视频文件无法继续写入（磁盘已满、写入出错或文件被删除），已自动结束录制";
const char* const kRestartVideoFailed =
    "检测到一段时间捕获画面失败，已经自动帮您保存视频文件并且启动新的视频录制\n"
    "但是重新初始化失败，请手动点击开始录制";
const char* const kRestartEncoderFailed =
    "检测到一段时间捕获画面失败，已经自动帮您保存视频文件并且启动新的视频录制\n"
    "但是打开编码器失败，请手动继续录制";
const char* const kSplitEncoderFailed = "自动切分文件后打开编码器失败\n请手动继续录制";

}  // namespace

// An event carries the serial of the recording that sent it. One from an earlier recording, or one
// arriving when no recording exists, is dropped, so a late event can neither show a message nor
// stop the recording that runs now.
void RecordingSession::onEvent(int serial, const RecordingEvent& event) {
    if (serial != recordingSerial_ || !recording_)
        return;
    switch (event.kind) {
    case RecordingEventKind::Started:
        return presentRecording();
    case RecordingEventKind::StartFailed:
        // In command-line mode the failure is noted for the run's outcome before the box is shown;
        // failStart then undoes the start.
        if (commandLineMode_)
            noteRunFailure(QStringLiteral("tavrisk: the recording could not start"));
        view.showInformation(text("连接失败"), text("无法连接到服务器，请确保您已经配置了一个有效的流媒体服务。"));
        return failStart();
    case RecordingEventKind::Stalled:
        // The same stall reads differently by mode: a stream has lost its server and is
        // reconnecting, while a file recording has saved its file and begun a new one.
        return view.showTrayMessage(text(kNoticeTitle), text(event.streamMode ? kStreamLost : kFileRestarted));
    case RecordingEventKind::SoundMissing:
        return view.showTrayMessage(text(kNoticeTitle), text("音频设备无效，当前录制的视频将不会录制声音。"));
    case RecordingEventKind::SwitchFailed:
        return onSwitchFailed(event);
    case RecordingEventKind::AutoStopped:
        return onAutoStopped(event.action);
    case RecordingEventKind::AreaHidden:
        return view.showTrayMessage(text(kNoticeTitle), text(event.offScreen ? kAreaOffScreen : kAreaUnlit));
    case RecordingEventKind::FirstFrameWritten:
        emit firstFrameIn();
        return;
    // These kinds need nothing shown to the user, but they are listed so that the switch names
    // every kind.
    case RecordingEventKind::FileSwitched:
    case RecordingEventKind::Restarted:
    case RecordingEventKind::AreaBack:
        return;
    }
}

// Every failure kind ends the recording, whether or not a box is shown: a screen restart shows one
// only in file mode, and a sound restart shows none.
void RecordingSession::onSwitchFailed(const RecordingEvent& event) {
    switch (event.failure) {
    case SwitchFailure::SplitEncoder: view.showInformation(text(kFailed), text(kSplitEncoderFailed)); break;
    case SwitchFailure::RestartEncoder: view.showInformation(text(kFailed), text(kRestartEncoderFailed)); break;
    case SwitchFailure::RestartScreen:
        if (!event.streamMode)
            view.showInformation(text(kFailed), text(kRestartVideoFailed));
        break;
    case SwitchFailure::RestartSound: break;
    }
    state_ = SessionState::Failed;
    stopRecording();
}

// The recording is stopped before the tray says why. A StopOutputFault gives the output-lost
// notice, a ScheduledStop gives the scheduled-end notice, and any other action falls to the
// duration notice.
void RecordingSession::onAutoStopped(TickAction action) {
    stopRecording();
    const char* notice = action == TickAction::StopOutputFault ? kOutputLost
                         : action == TickAction::ScheduledStop ? kScheduledEnd
                                                               : kDurationReached;
    view.showTrayMessage(text(kNoticeTitle), text(notice));
}

}  // namespace tavrisk
