// What every status tick checks after updating the display, in this order,
// the first check that acts ending the tick: a stalled worker, the scheduled
// end, the size split, and the time split or automatic stop.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "platform/Clock.h"
#include "session/SessionView.h"

#include <QFileInfo>


namespace tavrisk {
namespace {

constexpr std::int64_t kMsPerHour = 3'600'000;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kNotice = "提示";
const char* const kStreamLost = "已与流服务器断开连接,正在重新连接...";
const char* const kFileRestarted =
    "检测到过去的20s内无法正常捕获视频或者音频，已保存视频并且自动开启了新的视频录制";
const char* const kScheduledEnd = "定时任务达到了结束时间，自动结束录制";
const char* const kDurationReached = "达到了指定时长自动结束录制";
const char* const kOutputLost = "视频文件无法继续写入（磁盘已满、写入出错或文件被删除），已自动结束录制";

// A switch holds `switching` until its new workers have run for 3 seconds.
void releaseSettledSwitch(RecordingSession& s) {
    const std::int64_t deadline = s.switchSettleDeadline;
    if (!s.switching || deadline == 0 || steadyNowNs() < deadline)
        return;
    s.switchSettleDeadline = 0;
    s.switching = false;
}

// A file that cannot take what is written to it.  A deleted file or folder
// ends the recording at once: a new file would be lost the same way.  A full
// disk or a write error gets the watchdog's one restart into a new file; if
// that one cannot be written either, the recording ends instead of opening
// a new empty file every few seconds.
bool outputFaultStopped(RecordingSession& s) {
    if (s.outputMode != OutputMode::File || s.switching || !s.encoder)
        return false;
    const OutputFault fault = s.encoder->outputFault();
    if (fault == OutputFault::None)
        return false;
    if (fault != OutputFault::Lost && !s.outputFaultRestarted)
        return false;  // the stall check below restarts it, once
    const QString path = s.outputPath;
    logLine(kError, "视频文件无法继续写入，自动结束录制: ", path, " (", outputFaultText(fault), ")");
    noteRunFailure(QString::fromUtf8("视频文件无法继续写入，自动结束录制: ") + path + " (" +
                   QString::fromUtf8(outputFaultText(fault)) + ")");
    s.stopRecording();
    s.view.showTrayMessage(text(kNotice), text(kOutputLost));
    return true;
}

bool stallRestarted(RecordingSession& s) {
    if (!s.checkStall())
        return false;
    if (s.outputMode == OutputMode::File && s.encoder && s.encoder->outputFault() != OutputFault::None)
        s.outputFaultRestarted = true;
    s.view.showTrayMessage(text(kNotice), text(s.outputMode == OutputMode::Stream ? kStreamLost : kFileRestarted));
    // The restart opens devices and, in stream mode, retries the server once
    // a second: never on the GUI thread.
    s.startStallRestart();
    return true;
}

bool scheduledEndReached(RecordingSession& s) {
    if (!s.endTimeEnabled || wallNow().toSecsSinceEpoch() < s.endTime.toSecsSinceEpoch())
        return false;
    logLine(kDone, "定时任务达到了结束时间，自动结束录制");
    s.stopRecording();
    s.view.showTrayMessage(text(kNotice), text(kScheduledEnd));
    return true;
}

bool sizeSplit(RecordingSession& s) {
    if (!s.settings.splitBySize)
        return false;
    // Only the current file counts; it is cut one megabyte before the limit.
    const double megabytes = double(QFileInfo(s.outputPath).size() / 1024) / 1024.0;
    if (megabytes < s.settings.maxSingleFileSize - 1)
        return false;
    logLine(kInfo, "按大小切分视频文件");
    s.switchSegment(false);
    return true;
}

bool timeSplitOrStop(RecordingSession& s) {
    if (!s.settings.splitByTime)
        return false;
    const std::int64_t segmentMs = s.segmentRecordedMs + (steadyNowNs() - s.segmentRunStart) / 1'000'000;
    if (segmentMs / kMsPerHour < s.settings.maxSingleFileTime)
        return false;
    // A command-line run or a scheduled end decides the end itself: the
    // duration only splits there.
    if (!s.settings.reachTimeStop || s.endTimeEnabled || s.commandLineMode) {
        logLine(kInfo, "按时长切分视频文件");
        s.switchSegment(false);
        return true;
    }
    logLine(kDone, "达到了指定时长自动结束录制");
    s.stopRecording();
    s.view.showTrayMessage(text(kNotice), text(kDurationReached));
    return true;
}

}  // namespace

void RecordingSession::runAutoChecks() {
    if (state != SessionState::Recording)
        return;
    releaseSettledSwitch(*this);
    if (outputFaultStopped(*this) || stallRestarted(*this) || outputMode != OutputMode::File)
        return;
    if (scheduledEndReached(*this) || sizeSplit(*this))
        return;
    timeSplitOrStop(*this);
}

}  // namespace tavrisk
