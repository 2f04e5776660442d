// A Recording on its own, on a real X display and sound server: what its
// stop's result holds across a split and a stall restart, where a split cuts
// the time line, and that nothing of it runs on once it is gone.
#include "engine/Encoder.h"
#include "recording/Recording.h"
#include "SessionEnvironment.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "VideoFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace tavrisk::test {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

int liveThreads() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

class RecordingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new SessionEnvironment("recording", clock); }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }

    void SetUp() override {
        clock.shiftMs = 0;
        dir = makeScratchDir("recording");
    }

    RecordingSetup setupFor(const QString& name) {
        RecordingSetup setup;
        setup.settings.outDir = dir + "/";
        setup.settings.fileType = FileType::Mkv;
        setup.settings.audioDev = QString::fromUtf8("声卡(电脑播放的声音)");
        setup.settings.videoFrameRate = 15;
        setup.captureRect = QRect(0, 0, 640, 480);
        setup.firstPath = dir + "/" + name;
        setup.finisher = [this](const RecordingResult& result) {
            std::lock_guard<std::mutex> guard(lock);
            finished.push_back(result);
        };
        return setup;
    }

    std::unique_ptr<Recording> make(RecordingSetup setup) {
        return std::make_unique<Recording>(std::move(setup), [this](const RecordingEvent& event) {
            std::lock_guard<std::mutex> guard(lock);
            events.push_back(event.kind);
        });
    }

    int eventCount(RecordingEventKind kind) {
        std::lock_guard<std::mutex> guard(lock);
        return int(std::count(events.begin(), events.end(), kind));
    }

    // The current file began an hour ago: the next tick splits it.
    static void splitNow(Recording& recording) {
        RecordingSettings limits;
        limits.splitByTime = true;
        limits.maxSingleFileTime = 1;
        recording.setSplitLimits(limits);
        recording.backdateFileStartForTest(3600 * kNsPerSecond);
    }

    static RecordingResult stopAndWait(Recording& recording) {
        std::shared_future<RecordingResult> result = recording.stop();
        EXPECT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the stop never ended";
        return result.get();
    }

    static inline SessionEnvironment* environment = nullptr;
    static inline ShiftedClock clock;
    QString dir;
    std::mutex lock;
    std::vector<RecordingEventKind> events;
    std::vector<RecordingResult> finished;
};

TEST_F(RecordingTest, StopResultCarriesEveryFileAndDigestAcrossASplitAndAStallRestart) {
    auto recording = make(setupFor("carried.mkv"));
    ASSERT_EQ(recording->start().failure, StartFailure::None);
    spin(1500);
    splitNow(*recording);
    ASSERT_TRUE(spinUntil([&] { return recording->status().fileNumber == 2; }, 10000));
    // The split's new workers settle for 3 seconds before the watchdog looks.
    ASSERT_TRUE(spinUntil([&] { return !recording->status().switching; }, 10000));
    recording->setSplitLimits(RecordingSettings());

    // The encoder really stops writing; then 21 seconds pass at once.
    recording->currentEncoder()->pause();
    spin(100);
    clock.shiftMs += 21 * 1000;
    ASSERT_TRUE(spinUntil([&] { return recording->status().fileNumber == 3; }, 15000));
    ASSERT_TRUE(spinUntil([&] { return recording->status().firstFrameWritten; }, 10000));
    spin(1000);

    const RecordingResult result = stopAndWait(*recording);
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.files.size(), 3) << result.files.join(", ").toStdString();
    EXPECT_EQ(result.lastPath, result.files.last());
    EXPECT_EQ(result.files[0], dir + "/carried.mkv");
    EXPECT_EQ(result.files[1], dir + "/carried_1.mkv");
    EXPECT_EQ(result.files[2], dir + "/carried_2.mkv");
    for (const QString& file : result.files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(result.digests.value(file), sha256Of(file));
        EXPECT_EQ(probeMedia(file).videoCodec, "h264");
    }
    for (const QString& file : result.unfinished)
        EXPECT_TRUE(result.files.contains(file)) << file.toStdString();
    EXPECT_EQ(eventCount(RecordingEventKind::FileSwitched), 1);
    EXPECT_EQ(eventCount(RecordingEventKind::Stalled), 1);
    EXPECT_EQ(eventCount(RecordingEventKind::Restarted), 1);
    EXPECT_EQ(eventCount(RecordingEventKind::FirstFrameWritten), 1);

    // The finisher ran once, with the same result, before it was ready.
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].files, result.files);
    EXPECT_EQ(finished[0].digests, result.digests);
}

// The files of a split together hold the recorded time: the next file takes
// the pictures from the split's recording time on, and none is lost between.
TEST_F(RecordingTest, SplitFilesAddUpToTheRecordedTime) {
    auto recording = make(setupFor("boundary.mkv"));
    ASSERT_EQ(recording->start().failure, StartFailure::None);
    spin(3000);
    splitNow(*recording);
    ASSERT_TRUE(spinUntil([&] { return recording->status().fileNumber == 2; }, 10000));
    recording->setSplitLimits(RecordingSettings());
    spin(3000);
    const RecordingResult result = stopAndWait(*recording);
    ASSERT_EQ(result.files.size(), 2);
    const double first = lastPacketSeconds(result.files[0]);
    const double second = lastPacketSeconds(result.files[1]);
    const double recorded = result.recordedMs / 1000.0;
    std::printf("split: %.3f s + %.3f s = %.3f s of %.3f s recorded\n", first, second, first + second, recorded);
    EXPECT_GT(first, 2.5);
    EXPECT_GT(second, 2.5);
    // Two frames at 15 fps either way: the stop's own last frame and the
    // start's first are not cut to the millisecond.
    EXPECT_NEAR(first + second, recorded, 2.0 / 15 + 0.05);
}

TEST_F(RecordingTest, NoThreadIsLeftOnceTheRecordingGoes) {
    spin(500);
    const int idleThreads = liveThreads();
    auto recording = make(setupFor("threads.mkv"));
    ASSERT_EQ(recording->start().failure, StartFailure::None);
    spin(1500);
    splitNow(*recording);
    ASSERT_TRUE(spinUntil([&] { return recording->status().fileNumber == 2; }, 10000));
    EXPECT_GT(liveThreads(), idleThreads);
    recording->stop();
    recording.reset();
    EXPECT_TRUE(spinUntil([&] { return liveThreads() <= idleThreads; }, 5000))
        << liveThreads() << " threads, " << idleThreads << " before the recording";
}

// A start that cannot open its file ends at once: no finisher, a failed result.
TEST_F(RecordingTest, StartThatCannotOpenItsFileEndsFailed) {
    auto recording = make(setupFor("no such folder/rec.mkv"));
    const StartOutcome outcome = recording->start();
    EXPECT_EQ(outcome.failure, StartFailure::Encoder);
    EXPECT_EQ(outcome.fileError, ENOENT);
    const RecordingResult result = stopAndWait(*recording);
    EXPECT_TRUE(result.failed);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(finished.empty());
}

}  // namespace
}  // namespace tavrisk::test
