// What every status tick does after updating the display: gathers the facts,
// lets the tick's rule decide, and carries out what it decided.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "platform/Clock.h"
#include "session/SessionView.h"


namespace tavrisk {
namespace {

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

void stopOnOutputFault(RecordingSession& s) {
    const OutputFault fault = s.encoder ? s.encoder->outputFault() : OutputFault::None;
    const QString path = s.outputPath;
    logLine(kError, "视频文件无法继续写入，自动结束录制: ", path, " (", outputFaultText(fault), ")");
    noteRunFailure(QString::fromUtf8("视频文件无法继续写入，自动结束录制: ") + path + " (" +
                   QString::fromUtf8(outputFaultText(fault)) + ")");
    s.stopRecording();
    s.view.showTrayMessage(text(kNotice), text(kOutputLost));
}

void restartStalled(RecordingSession& s, const TickFacts& facts, TickAction action) {
    RecordingSession::logStall(action);
    // The restart spends the one a file that cannot be written gets.
    if (facts.outputLost || facts.outputUnwritable)
        s.outputFaultRestarted = true;
    s.view.showTrayMessage(text(kNotice), text(facts.streamMode ? kStreamLost : kFileRestarted));
    // The restart opens devices and, in stream mode, retries the server once
    // a second: never on the GUI thread.
    s.startStallRestart();
}

void stopAt(RecordingSession& s, const char* logText, const char* trayText) {
    logLine(kDone, logText);
    s.stopRecording();
    s.view.showTrayMessage(text(kNotice), text(trayText));
}

void split(RecordingSession& s, const char* logText) {
    logLine(kInfo, logText);
    s.switchSegment(false);
}

void act(RecordingSession& s, const TickFacts& facts, TickAction action) {
    switch (action) {
    case TickAction::None: return;
    case TickAction::StopOutputFault: return stopOnOutputFault(s);
    case TickAction::RestartEncoderStalled:
    case TickAction::RestartVideoStalled:
    case TickAction::RestartAudioStalled: return restartStalled(s, facts, action);
    case TickAction::ScheduledStop: return stopAt(s, "定时任务达到了结束时间，自动结束录制", kScheduledEnd);
    case TickAction::SizeSplit: return split(s, "按大小切分视频文件");
    case TickAction::TimeSplit: return split(s, "按时长切分视频文件");
    case TickAction::DurationStop: return stopAt(s, "达到了指定时长自动结束录制", kDurationReached);
    }
}

}  // namespace

void RecordingSession::runAutoChecks() {
    if (state != SessionState::Recording)
        return;
    releaseSettledSwitch(*this);
    const TickFacts facts = gatherTickFacts();
    act(*this, facts, decideTick(facts));
}

}  // namespace tavrisk
