// A scheduled recording between its screen choice and its begin time: the
// countdown on the bar and the tray, the start when the begin time comes, and
// cancelling.  The begin and end times and their flags live on the session
// (the settings dialog writes them there); the end itself is checked by the
// session's status tick.
//
// Life: arm (a screen chosen) -> Scheduled -> the start action runs at the
// begin time, or cancelSchedule -> Idle.  Any start of a recording, by any
// path, consumes the task; any stop clears its flags.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace tavrisk {

class RecordingSession;
class SessionView;

class Scheduler : public QObject {
    Q_OBJECT
public:
    using StartAction = std::function<void()>;

    // Installs itself as the session's beforeStartHook; both must outlive it.
    Scheduler(RecordingSession& session, SessionView& view, QObject* parent = nullptr);
    ~Scheduler() override;

    // A scheduled start is set for a file recording and waits for its screen.
    bool waitsForScreen() const;
    // A screen was chosen.  Without a waiting task, or with a begin time that
    // has passed, the start action runs at once; otherwise the task is armed
    // and the action runs at the begin time.
    void arm(StartAction startAction);
    bool isArmed() const;
    // Drops the armed task and gives every control back its idle face.
    void cancelSchedule();

    // Every 200 ms while armed: the countdown text, and the start once the
    // wall clock has reached the begin time (also after a suspend or a jump
    // of the clock, which no single long timer would notice).
    void countdownTick();

private:
    void enterScheduled();
    void startNow();
    // The task's end time has passed already: it would record a stub.
    bool windowIsOver() const;
    void skipMissedWindow();
    void rearmStartTimer();
    void disarm();
    void restoreIdle();
    std::int64_t beginSecs() const;

    RecordingSession& session;
    SessionView& view;
    StartAction startAction;
    // Single-shot, re-armed in steps no longer than a few minutes, so that
    // a begin time 30 days ahead (beyond a 32-bit millisecond interval)
    // still fires to the millisecond.
    QTimer startTimer;
    QTimer countdownTimer;
};

// "定时倒计时：hh:mm:ss"; the hours take three digits from 100 hours on.
QString countdownText(std::int64_t secondsLeft);
// What the tray and the time label's tooltip say about an armed task.
QString scheduleText(const QDateTime& begin, bool endTimeEnabled, const QDateTime& end);

}  // namespace tavrisk
