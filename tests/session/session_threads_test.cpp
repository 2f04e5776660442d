// The threads a session owns against the window and the program's end: a
// quit while an earlier recording's report is still being written, and a
// stall restart that must not hold up the GUI thread.
#include "segments_fixture.h"

#include "Instrumented.h"

#include "engine/Encoder.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

namespace tavrisk::test {
namespace {

using SessionThreads = SegmentsTest;

// Holds the report writer back until the test lets it go.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock_);
        opened_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The longest wait between two ticks of a 10 ms timer on the GUI thread, by
// the steady clock: how long the window could not have answered.
class TickGapMeter {
public:
    TickGapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks_;
        });
        restart();
        timer_.start();
    }
    void restart() {
        last_ = std::chrono::steady_clock::now();
        longest_ = std::chrono::steady_clock::duration::zero();
    }
    double longestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
    int ticks_ = 0;
};

// The program's quit joins the finishing threads and then lets the session
// go.  A report still being written then must come out whole, and its
// writer must be done before the session it reads from is gone.
TEST_F(SessionThreads, QuitWhileTheLastReportIsWrittenWaitsForAWholeReport) {
    Gate writeReport;
    std::atomic<bool> writerWaiting{false};
    std::atomic<bool> writerDone{false};
    const auto defaultWriter = session->reportWriter();
    session->setReportWriter([&](RecordingSession& s, const FinishedRecording& done) {
        writerWaiting = true;
        writeReport.wait();
        defaultWriter(s, done);
        writerDone = true;
    });
    // A failed check must not leave the writer waiting for a quit that never
    // comes, nor running after what it refers to is gone.
    struct ReleaseOnExit {
        std::function<void()> release;
        ~ReleaseOnExit() { release(); }
    } releaseOnExit{[&] {
        writeReport.open();
        finish();
    }};

    startInto("first.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    const QString first = session->outputPath();
    spin(3000);
    session->stopRecording();
    // The first file is closed and its report is next; a new recording
    // starts before it is written, as a user may do at once.
    ASSERT_TRUE(spinUntil([&] { return writerWaiting.load(); }, 20000));
    startInto("second.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    const QString second = session->outputPath();
    spin(1000);

    // Quit: the report is let go just as the quit starts waiting for it.
    writeReport.open();
    session->joinFinishingThreads();
    EXPECT_TRUE(writerDone) << "the quit did not wait for the report";
    session.reset();

    QFile report(first + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    const QString digest = sha256Of(first);
    ASSERT_EQ(digest.size(), 64);
    EXPECT_TRUE(text.contains(first + " ")) << text.toStdString();
    EXPECT_TRUE(text.contains(digest)) << text.toStdString();
    EXPECT_FALSE(text.contains(second)) << "the running recording leaked into the report";
    EXPECT_TRUE(probeMedia(first).ok);
}

// The device work of a file-mode stall restart runs off the GUI thread:
// from the stall being seen until the new encoder is in, the window's event
// loop never waits 100 ms.
TEST_F(SessionThreads, StallRestartLeavesTheWindowResponsive) {
    startInto("responsive.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording);
    spin(1000);
    const std::shared_ptr<Encoder> stalled = session->currentEncoder();
    TickGapMeter meter;

    stalled->pause();
    spin(100);
    meter.restart();
    clock.shiftMs += 21 * 1000;
    ASSERT_TRUE(spinUntil([&] { return session->currentEncoder() != stalled && session->currentEncoder(); }, 20000));
    // The gap that spans the swap itself ends at the next tick.
    const int swappedAt = meter.ticks();
    ASSERT_TRUE(spinUntil([&] { return meter.ticks() > swappedAt; }, 5000));
    const double longest = meter.longestMs();

    EXPECT_EQ(session->state(), SessionState::Recording);
    EXPECT_EQ(session->segmentNumber(), 2);
    EXPECT_LT(longest, 100.0 * test::kSlowdown) << "the GUI thread was held " << longest << " ms during the restart";
    std::printf("longest GUI-thread gap during the stall restart: %.1f ms\n", longest);
    RecordProperty("longest_gap_ms", QString::number(longest, 'f', 1).toStdString());
}

}  // namespace
}  // namespace tavrisk::test
