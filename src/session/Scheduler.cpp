// The scheduled start: arming, the countdown, the start at the begin time and
// cancelling.
#include "session/Scheduler.h"

#include "base/RunLog.h"
#include "platform/Clock.h"
#include "session/RecordingSession.h"
#include "session/SessionView.h"

#include <algorithm>

namespace tavrisk {
namespace {

const char* const kDisplayTime = "yyyy/MM/dd hh:mm:ss";
const char* const kBeginLabel = "定时任务开始时间：";
const char* const kEndLabel = "，结束时间：";
const char* const kTimerTrayIcon = ":/new/icon/res/icon_timertray.png";
const char* const kTrayIcon = ":/new/icon/res/icon_tray.png";
const char* const kIdleTrayTip = "支持多屏幕选择,区域选择,滚动录制以及定时录制";
const char* const kTimeTip = "录制时间/录制文件大小";
const char* const kCancelTip = "取消定时任务";
const char* const kStopTip = "停止录制";
const char* const kStopIcon = ":new/icon/res/icon_stop.png";

constexpr int kCountdownMs = 200;
// Short enough that a wall clock moved by hand is followed within minutes
// even without the countdown, far below the 24.8 days a QTimer holds.
constexpr std::int64_t kLongestWaitMs = 5 * 60 * 1000;
constexpr std::int64_t kHundredHours = 100 * 3600;

// "0%1" cut to its last `digits` characters.
QString lastDigits(std::int64_t n, int digits) { return QStringLiteral("0%1").arg(n).right(digits); }

std::int64_t nowSecs() { return wallNow().toSecsSinceEpoch(); }

}  // namespace

QString countdownText(std::int64_t d) {
    const QString hours = lastDigits(d / 3600, d >= kHundredHours ? 3 : 2);
    return QString::fromUtf8("定时倒计时：") +
           QStringLiteral("%1:%2:%3").arg(hours, lastDigits((d / 60) % 60, 2), lastDigits(d % 60, 2));
}

QString scheduleText(const QDateTime& begin, bool endTimeEnabled, const QDateTime& end) {
    QString t = QString::fromUtf8(kBeginLabel) + begin.toLocalTime().toString(kDisplayTime);
    if (endTimeEnabled)
        t += QString::fromUtf8(kEndLabel) + end.toLocalTime().toString(kDisplayTime);
    return t;
}

Scheduler::Scheduler(RecordingSession& s, SessionView& v, QObject* parent)
    : QObject(parent), session(s), view(v) {
    startTimer.setSingleShot(true);
    startTimer.setTimerType(Qt::PreciseTimer);
    connect(&startTimer, &QTimer::timeout, this, &Scheduler::rearmStartTimer);
    countdownTimer.setInterval(kCountdownMs);
    connect(&countdownTimer, &QTimer::timeout, this, &Scheduler::countdownTick);
    // A recording started by any path (the begin time, a hotkey) uses the
    // task up: its timers must not start a second one later.
    session.setBeforeStartHook([this] { disarm(); });
}

Scheduler::~Scheduler() { session.setBeforeStartHook(nullptr); }

std::int64_t Scheduler::beginSecs() const { return session.beginTime().toSecsSinceEpoch(); }

bool Scheduler::waitsForScreen() const {
    // Streams are never scheduled: the settings hide the task for them.
    return session.beginTimeEnabled() && session.outputMode() == OutputMode::File &&
           session.state() != SessionState::Scheduled;
}

bool Scheduler::isArmed() const { return session.state() == SessionState::Scheduled; }

void Scheduler::arm(StartAction action) {
    if (!waitsForScreen()) {
        action();
        return;
    }
    logLine(kInfo, "已经选择了定时任务录制的屏幕");
    if (windowIsOver()) {
        skipMissedWindow();
        return;
    }
    if (beginSecs() <= nowSecs()) {
        action();
        return;
    }
    startAction = std::move(action);
    enterScheduled();
}

void Scheduler::enterScheduled() {
    session.setScheduleArmed(true);
    view.setStartButtonEnabled(false);
    view.setStopButtonEnabled(true);
    view.setStopButtonToolTip(QString::fromUtf8(kCancelTip));
    view.showCompact();
    const QString task = scheduleText(session.beginTime(), session.endTimeEnabled(), session.endTime());
    view.setTimeToolTip(task);
    view.setTrayIcon(QString::fromLatin1(kTimerTrayIcon));
    view.setTrayToolTip(task);
    rearmStartTimer();
    countdownTimer.start();
    countdownTick();  // the countdown shows at once, not a tick later
    if (session.endTimeEnabled())
        logLine(kInfo, kBeginLabel, session.beginTime().toLocalTime().toString(kDisplayTime), kEndLabel,
                session.endTime().toLocalTime().toString(kDisplayTime));
    else
        logLine(kInfo, kBeginLabel, session.beginTime().toLocalTime().toString(kDisplayTime));
}

void Scheduler::countdownTick() {
    if (session.state() != SessionState::Scheduled)
        return;
    const std::int64_t left = beginSecs() - nowSecs();
    if (left <= 0) {
        startNow();
        return;
    }
    // The wall clock may have moved (suspend, a clock set by hand): the
    // start timer follows it, so the start stays exact.
    rearmStartTimer();
    view.setTimeText(countdownText(left));
}

void Scheduler::rearmStartTimer() {
    if (session.state() != SessionState::Scheduled)
        return;
    // The begin time counts in whole seconds, as the countdown does.
    const std::int64_t msLeft = beginSecs() * 1000 - wallNow().toMSecsSinceEpoch();
    if (msLeft <= 0) {
        startNow();
        return;
    }
    startTimer.start(int(std::min(msLeft, kLongestWaitMs)));
}

void Scheduler::startNow() {
    if (session.state() != SessionState::Scheduled || !startAction)
        return;
    // A clock that jumped, or a machine that slept, past the whole window.
    if (windowIsOver()) {
        disarm();
        skipMissedWindow();
        return;
    }
    StartAction action = std::move(startAction);
    disarm();
    action();
    // The start did not happen (no save directory, no such screen): the
    // task is spent, so the controls must not stay in their armed form.
    if (session.state() == SessionState::Scheduled)
        restoreIdle();
}

bool Scheduler::windowIsOver() const {
    return session.endTimeEnabled() && session.endTime().toSecsSinceEpoch() <= nowSecs();
}

void Scheduler::skipMissedWindow() {
    const QString window = scheduleText(session.beginTime(), true, session.endTime());
    logLine(kErr, "定时任务的结束时间已过, 没有录制: ", window);
    restoreIdle();
    view.showInformation(QString::fromUtf8("提示"),
                         QString::fromUtf8("定时任务的结束时间已经过去，没有录制。\n") + window);
}

void Scheduler::disarm() {
    startAction = nullptr;
    startTimer.stop();
    countdownTimer.stop();
}

void Scheduler::cancelSchedule() {
    if (session.state() != SessionState::Scheduled)
        return;
    disarm();
    restoreIdle();
    logLine(kInfo, "取消了定时任务");
}

void Scheduler::restoreIdle() {
    session.setScheduledBegin(false, session.beginTime());
    session.setScheduledEnd(false, session.endTime());
    session.setScheduleArmed(false);
    view.setTrayIcon(QString::fromLatin1(kTrayIcon));
    view.setTrayToolTip(QString::fromUtf8(kIdleTrayTip));
    view.setTimeToolTip(QString::fromUtf8(kTimeTip));
    view.setStartButtonEnabled(true);
    view.setStopButtonEnabled(false);
    view.setStopButtonToolTip(QString::fromUtf8(kStopTip));
    view.setStopButtonIcon(QString::fromLatin1(kStopIcon));
    view.resetTimeLabel(session.outputMode() == OutputMode::Stream);
}

}  // namespace tavrisk
