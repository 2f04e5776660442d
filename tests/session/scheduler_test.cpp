// The scheduled start with the real session on a real X display and sound
// server, time driven by a shifted clock: a 29-day wait passes in an instant,
// the start lands on the begin time, the end time stops the recording, and
// ffprobe checks what was written.
#include "session_fake_view.h"

#include "Instrumented.h"
#include "RunLogText.h"
#include "SessionEnvironment.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "base/RunLog.h"
#include "platform/Clock.h"
#include "session/RecordingSession.h"
#include "session/Scheduler.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace tavrisk {
namespace {

using test::FakeSessionView;
using test::ShiftedClock;
using test::spin;
using test::spinUntil;

// One day in seconds.
constexpr std::int64_t kDay = 24 * 3600;

QString utf8(const char* s) { return QString::fromUtf8(s); }

struct CountdownCase {
    std::int64_t secondsLeft;
    const char* text;
};

TEST(CountdownText, HoursTakeThreeDigitsFromOneHundredHoursOn) {
    const CountdownCase cases[] = {
        {29 * kDay, "定时倒计时：696:00:00"},
        {30 * kDay, "定时倒计时：720:00:00"},
        {100 * 3600, "定时倒计时：100:00:00"},
        {100 * 3600 - 1, "定时倒计时：99:59:59"},
        {99 * 3600, "定时倒计时：99:00:00"},
        {3600 + 2 * 60 + 5, "定时倒计时：01:02:05"},
        {9 * 3600 + 9 * 60 + 9, "定时倒计时：09:09:09"},
        {59, "定时倒计时：00:00:59"},
        {1, "定时倒计时：00:00:01"},
    };
    for (const CountdownCase& c : cases)
        EXPECT_EQ(countdownText(c.secondsLeft), utf8(c.text)) << c.secondsLeft;
}

TEST(ScheduleText, NamesTheBeginAndTheEndWhenThereIsOne) {
    const QDateTime begin(QDate(2026, 3, 5), QTime(14, 7, 9));
    const QDateTime end(QDate(2026, 3, 6), QTime(8, 0, 0));
    // The end part is added only when its flag is set. With the flag false, the end time passed in
    // is ignored.
    EXPECT_EQ(scheduleText(begin, false, end), utf8("定时任务开始时间：2026/03/05 14:07:09"));
    EXPECT_EQ(scheduleText(begin, true, end),
              utf8("定时任务开始时间：2026/03/05 14:07:09，结束时间：2026/03/06 08:00:00"));
}

class SchedulerTest : public ::testing::Test {
protected:
    // One environment per suite, built on the shared shifted clock and kept across the tests.
    static void SetUpTestSuite() { environment = new test::SessionEnvironment("scheduler", clock); }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }

    void SetUp() override {
        // The clock is static and shared by all tests, so its shift is reset to the real time
        // before each one.
        clock.shiftMs = 0;
        dir = test::makeScratchDir("scheduler");
        session = std::make_unique<RecordingSession>(view);
        // The fake view needs the session to call back into it.
        view.session = session.get();
        test::changeSettings(*session, [&](SessionSettings& s) {
            s.outDir = dir + "/";
            s.fileType = FileType::Mkv;
            s.audioDev = utf8("声卡(电脑播放的声音)");
            s.videoFrameRate = 15;
        });
        session->setOutputPath(dir + "/scheduled.mkv");
        // The scheduler is built last, over a session whose settings and output path are already
        // in place.
        scheduler = std::make_unique<Scheduler>(*session, view);
    }
    void TearDown() override {
        // The scheduler goes first, so no scheduled start fires on a session being stopped.
        // Finishing threads are joined before the session is destroyed.
        scheduler.reset();
        if (isRunning(session->state()))
            session->stopRecording();
        session->joinFinishingThreads();
        session.reset();
    }

    static std::int64_t nowSecs() { return clock.wallNow().toSecsSinceEpoch(); }
    static QDateTime at(std::int64_t secs) { return QDateTime::fromSecsSinceEpoch(secs); }

    // What the settings dialog leaves on the session when accepted.
    void setTask(std::int64_t beginSecs, bool endOn = false, std::int64_t endSecs = 0) {
        session->setScheduledBegin(true, at(beginSecs));
        session->setScheduledEnd(endOn, at(endSecs));
    }
    // The screen-1 start, noting the wall-clock moment it ran.
    Scheduler::StartAction recordFirstScreen() {
        // Counts the starts and notes the wall time of each, so the tests can check when the start
        // ran and how many times.
        return [this] {
            ++starts;
            startedAtMs = clock.wallNow().toMSecsSinceEpoch();
            session->recordScreen(0);
        };
    }
    // Puts the wall clock `msBefore` before the whole second `secs`.
    static void moveClockTo(std::int64_t secs, std::int64_t msBefore) {
        // Adds the gap between the target moment and the current shifted time. With the clock at
        // 1,000,000 ms, secs 2000 and msBefore 1500, the target is 1,998,500 ms and the shift
        // grows by 998,500.
        clock.shiftMs += secs * 1000 - msBefore - clock.wallNow().toMSecsSinceEpoch();
    }
    void expectIdleControls() {
        EXPECT_EQ(session->state(), SessionState::Idle);
        EXPECT_FALSE(session->beginTimeEnabled());
        EXPECT_FALSE(session->endTimeEnabled());
        EXPECT_TRUE(view.startEnabled);
        EXPECT_FALSE(view.stopEnabled);
        EXPECT_EQ(view.stopToolTip, utf8("停止录制"));
        EXPECT_EQ(view.stopIcon, ":new/icon/res/icon_stop.png");
        EXPECT_EQ(view.trayIcon, ":/new/icon/res/icon_tray.png");
        EXPECT_EQ(view.trayToolTip, utf8("支持多屏幕选择,区域选择,滚动录制以及定时录制"));
        EXPECT_EQ(view.timeToolTip, utf8("录制时间/录制文件大小"));
        EXPECT_EQ(view.timeText, "00:00:00/0MB");
    }

    static inline test::SessionEnvironment* environment = nullptr;
    static inline ShiftedClock clock;
    QString dir;
    FakeSessionView view;
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<Scheduler> scheduler;
    int starts = 0;
    std::int64_t startedAtMs = 0;
};

struct WaitCase {
    std::int64_t ahead;       // seconds from now to the begin time
    const char* firstText;    // the countdown at once, give or take the second that may turn
    const char* orText;
};

TEST_F(SchedulerTest, ArmedTaskShowsItsCountdownAndItsTimesOnTheBarAndTray) {
    // Two texts are accepted because a second may turn between arming and the check: 29 days shows
    // 696:00:00 or 695:59:59.
    const WaitCase cases[] = {
        {29 * kDay, "定时倒计时：696:00:00", "定时倒计时：695:59:59"},
        {100 * 3600 + 1, "定时倒计时：100:00:01", "定时倒计时：100:00:00"},
        {99 * 3600 + 1, "定时倒计时：99:00:01", "定时倒计时：99:00:00"},
        {65, "定时倒计时：00:01:05", "定时倒计时：00:01:04"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.ahead);
        const std::int64_t begin = nowSecs() + c.ahead;
        setTask(begin, true, begin + 3600);
        // The scheduler waits for a screen before it is armed and no longer does once it is.
        ASSERT_TRUE(scheduler->waitsForScreen());
        scheduler->arm(recordFirstScreen());

        EXPECT_EQ(session->state(), SessionState::Scheduled);
        EXPECT_TRUE(scheduler->isArmed());
        EXPECT_FALSE(scheduler->waitsForScreen());
        EXPECT_TRUE(view.timeText == utf8(c.firstText) || view.timeText == utf8(c.orText))
            << view.timeText.toStdString();
        const QString task = scheduleText(at(begin), true, at(begin + 3600));
        EXPECT_EQ(view.timeToolTip, task);
        EXPECT_EQ(view.trayToolTip, task);
        EXPECT_EQ(view.trayIcon, ":/new/icon/res/icon_timertray.png");
        EXPECT_FALSE(view.startEnabled);
        EXPECT_TRUE(view.stopEnabled);
        EXPECT_EQ(view.stopToolTip, utf8("取消定时任务"));
        // The expected log text is the GBK bytes of the fixed text with Latin-1 dates. The test
        // only checks that the line ends with it, since the line starts with other text.
        const QByteArray logged = QByteArray("[info] ") + gbkText("定时任务开始时间：") +
                                  at(begin).toString("yyyy/MM/dd hh:mm:ss").toLatin1() + gbkText("，结束时间：") +
                                  at(begin + 3600).toString("yyyy/MM/dd hh:mm:ss").toLatin1();
        EXPECT_TRUE(test::lastLogLine("定时任务开始时间：").endsWith(logged))
            << test::lastLogLine("定时任务开始时间：").toStdString();

        // Nothing starts and the countdown text remains during this short real-time wait.
        spin(450);  // the countdown runs on, and nothing starts
        EXPECT_EQ(starts, 0);
        EXPECT_TRUE(view.timeText.startsWith(utf8("定时倒计时："))) << view.timeText.toStdString();
        // Cancelled so that the next case arms a fresh task.
        scheduler->cancelSchedule();
    }
}

TEST_F(SchedulerTest, CancelRestoresEveryControlAndTheStartNeverComes) {
    const std::int64_t begin = nowSecs() + 3600;
    setTask(begin, true, begin + 600);
    // The run log persists across tests, so only the increase from these counts is checked.
    const int chosen = test::logCount("[info] 已经选择了定时任务录制的屏幕");
    const int cancelled = test::logCount("[info] 取消了定时任务");
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Scheduled);
    EXPECT_EQ(test::logCount("[info] 已经选择了定时任务录制的屏幕"), chosen + 1);

    scheduler->cancelSchedule();
    expectIdleControls();
    EXPECT_EQ(test::logCount("[info] 取消了定时任务"), cancelled + 1);

    // Moving the wall clock 5 s past the begin time proves that the cancelled timer is gone.
    moveClockTo(begin + 5, 0);  // long past the begin time
    spin(700);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(session->state(), SessionState::Idle);
    EXPECT_EQ(view.timeText, "00:00:00/0MB");
}

TEST_F(SchedulerTest, BeginTimeAlreadyPastStartsAtOnce) {
    setTask(nowSecs() - 5);
    // The begin time is already past, so the start runs inside `arm` and the count is 1 as soon as
    // it returns.
    scheduler->arm(recordFirstScreen());
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
    EXPECT_EQ(view.trayIcon, ":/new/icon/res/icon_tray.png");
    EXPECT_TRUE(view.boxes.isEmpty());
}

TEST_F(SchedulerTest, BeginTimeStartsARealRecordingThatTheEndTimeStops) {
    const std::int64_t begin = nowSecs() + 29 * kDay;
    const std::int64_t end = begin + 3;
    setTask(begin, true, end);
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Scheduled);
    // The regex accepts either 696 or 695 hours, for the same turning-second reason as above.
    EXPECT_TRUE(view.timeText.contains(QRegularExpression(QString::fromUtf8("^定时倒计时：69[56]:"))));

    // 29 days pass in an instant; the last second and a half in real time.
    moveClockTo(begin, 1500);
    ASSERT_TRUE(spinUntil([&] { return starts > 0; }, 10000));
    // The start must come at the begin time or within two seconds after it.
    EXPECT_GE(startedAtMs, begin * 1000) << "started before the begin time";
    EXPECT_LT(startedAtMs, begin * 1000 + 2000) << "started late";
    ASSERT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
    EXPECT_EQ(view.trayToolTip, utf8("正在录制中...定时任务结束时间：") + at(end).toString("yyyy/MM/dd hh:mm:ss"));
    EXPECT_EQ(view.timeToolTip, utf8("录制时间/录制文件大小"));
    EXPECT_TRUE(view.startEnabled);

    // The end time is 3 s after the begin, so the session has to stop by itself within the 15 s
    // allowed.
    ASSERT_TRUE(spinUntil([&] { return session->state() == SessionState::Stopped; }, 15000));
    EXPECT_GE(clock.wallNow().toSecsSinceEpoch(), end);
    ASSERT_FALSE(view.trayMessages.isEmpty());
    EXPECT_EQ(view.trayMessages.last().first, utf8("提示"));
    EXPECT_EQ(view.trayMessages.last().second, utf8("定时任务达到了结束时间，自动结束录制"));
    EXPECT_FALSE(session->beginTimeEnabled());
    EXPECT_FALSE(session->endTimeEnabled());
    session->joinFinishingThreads();

    const test::MediaInfo info = test::probeMedia(dir + "/scheduled.mkv");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    // The lower bound on the duration is scaled down by the suite's slowdown factor.
    EXPECT_GT(info.durationSec, 1.5 / test::kSlowdown);
    EXPECT_LT(info.durationSec, 6.0);
    EXPECT_EQ(starts, 1);
}

TEST_F(SchedulerTest, WallClockJumpingPastTheBeginTimeStartsAtOnce) {
    // A suspended machine wakes after the begin time: its timers never ran,
    // only the wall clock moved.
    const std::int64_t begin = nowSecs() + 3600;
    setTask(begin);
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Scheduled);
    // Only the shift moves here; the real timers see no time pass, as after a suspend.
    clock.shiftMs += 2 * 3600 * 1000;
    ASSERT_TRUE(spinUntil([&] { return starts > 0; }, 3000));
    EXPECT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
}

// A window that is over before anything could record (chosen too late, or a
// clock or a sleeping machine that jumped past it) records nothing, where a
// start would have left a stub of a file; the user is told.
TEST_F(SchedulerTest, WindowAlreadyOverIsSkippedWithAMessage) {
    struct Case {
        const char* what;
        bool jumpWhileArmed;
    };
    const Case cases[] = {{"over when chosen", false}, {"jumped over while armed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.boxes.clear();
        // Over when chosen: the begin was 600 s ago, so the end, 300 s after it, passed 300 s ago.
        // Jumped: the begin is an hour ahead and the clock then skips two hours, past begin + 300.
        const std::int64_t begin = c.jumpWhileArmed ? nowSecs() + 3600 : nowSecs() - 600;
        setTask(begin, true, begin + 300);
        scheduler->arm(recordFirstScreen());
        if (c.jumpWhileArmed) {
            ASSERT_EQ(session->state(), SessionState::Scheduled);
            clock.shiftMs += 2 * 3600 * 1000;
            ASSERT_TRUE(spinUntil([&] { return !view.boxes.isEmpty(); }, 3000));
        }
        EXPECT_EQ(starts, 0);
        expectIdleControls();
        ASSERT_EQ(view.boxes.size(), 1);
        EXPECT_TRUE(view.boxes[0].second.contains(utf8("结束时间已经过去"))) << view.boxes[0].second.toStdString();
        // The skipped window must leave no file in the folder.
        EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(SchedulerTest, ManualStopClearsTheTaskSoTheNextRecordingHasNoEndTime) {
    const std::int64_t now = nowSecs();
    // The begin time is a second ago, so this arms and starts at once with an end time still
    // ahead.
    setTask(now - 1, true, now + 3600);
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Recording);
    EXPECT_TRUE(view.trayToolTip.contains(utf8("定时任务结束时间：")));
    spin(500);
    session->stopRecording();
    EXPECT_FALSE(session->beginTimeEnabled());
    EXPECT_FALSE(session->endTimeEnabled());
    EXPECT_FALSE(scheduler->waitsForScreen());

    // The next screen choice starts a plain recording: no task, no end.
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Recording);
    EXPECT_EQ(view.trayToolTip, utf8("正在录制中..."));
    EXPECT_FALSE(session->endTimeEnabled());
    // Two hours passes the old end time, which must no longer stop anything.
    clock.shiftMs += 2 * 3600 * 1000;  // past the old end time
    spin(600);
    EXPECT_EQ(session->state(), SessionState::Recording);
}

TEST_F(SchedulerTest, StartByAnotherPathUsesTheTaskUp) {
    // A screen hotkey records while a task is armed: the begin time must not
    // start a second recording over it.
    const std::int64_t begin = nowSecs() + 3600;
    setTask(begin);
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Scheduled);
    // Recording starts by another path while the task is armed.
    session->recordScreen(0);
    ASSERT_EQ(session->state(), SessionState::Recording);
    // Past the begin time, the armed start must not run over the recording already going.
    moveClockTo(begin + 1, 0);
    spin(700);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(session->state(), SessionState::Recording);
}

TEST_F(SchedulerTest, StartThatCannotHappenGivesTheControlsBack) {
    // The save directory went away while the task waited.
    session->setOutputPath(dir + "/gone/scheduled.mkv");
    const std::int64_t begin = nowSecs() + 3600;
    setTask(begin);
    scheduler->arm(recordFirstScreen());
    ASSERT_EQ(session->state(), SessionState::Scheduled);
    // 300 ms before the begin time, so the start comes from the timer in real time.
    moveClockTo(begin, 300);
    ASSERT_TRUE(spinUntil([&] { return starts > 0; }, 3000));
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_EQ(view.boxes[0].first, utf8("目录不存在"));
    expectIdleControls();
}

TEST_F(SchedulerTest, StreamsAndUnsetTasksStartAtOnce) {
    setTask(nowSecs() + 3600);
    // In stream mode the start runs at once, even with a begin time an hour ahead.
    session->setOutputMode(OutputMode::Stream);
    int runs = 0;
    scheduler->arm([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_NE(session->state(), SessionState::Scheduled);

    session->setOutputMode(OutputMode::File);
    // With begin disabled, the start also runs at once and the session is never scheduled.
    session->setScheduledBegin(false, session->beginTime());
    scheduler->arm([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_NE(session->state(), SessionState::Scheduled);
}

}  // namespace
}  // namespace tavrisk
