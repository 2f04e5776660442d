// Keeping picture and sound together: where the sound of each sample was
// captured, when a video slot's frame is known, and how the encoder is woken.
// Synthetic reads with known capture times: no devices, no waiting on clocks.
#include "engine/ReaderWakeup.h"
#include "engine/RawVideoCapture.h"
#include "engine/SoundClock.h"
#include "engine/VideoFrameQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace tavrisk {
namespace {

constexpr int kRate = 48000;

// One device read: `chunks` chunks of `samples` each, read at readMs.
struct Read {
    double readMs;
    int chunks;
    int samples;
};

struct ClockCase {
    const char* what;
    double msPerSample;         // the device's real sample length on the steady clock
    double firstCaptureMs;      // capture time of the first sample
    std::vector<Read> reads;
    double allowedErrorMs;      // how far an estimate may be from the truth
};

// Reads every `burst` chunks of 480 samples together, some time after the
// last of them was captured: `lateMs` plus, in turn, 0, 12, 25 or 8 ms (a
// busy machine); the first read also brings `backlog` chunks.
std::vector<Read> reads(double msPerSample, int count, int burst, double lateMs, int backlog = 0) {
    const double jitter[] = {0.0, 12.0, 25.0, 8.0};  // the first read on time
    std::vector<Read> out;
    const double chunkMs = 480 * msPerSample;
    if (backlog > 0)
        out.push_back({backlog * chunkMs + lateMs, backlog, 480});
    for (int k = backlog, i = 0; k + burst <= count; k += burst, ++i)
        out.push_back({(k + burst) * chunkMs + lateMs + jitter[i % 4], burst, 480});
    return out;
}

// One chunk of 960 samples a read, each read 5 to 15 ms after its sound
// (a sound server's usual delivery, scattered by the scheduler) and only
// every `tightEvery` reads at once, the first one included.
std::vector<Read> mostlyLateReads(double msPerSample, int count, int tightEvery) {
    std::vector<Read> out;
    const double chunkMs = 960 * msPerSample;
    std::uint32_t scatter = 12345;
    for (int k = 1; k <= count; ++k) {
        scatter = scatter * 1103515245u + 12345u;
        const double lateMs = (k - 1) % tightEvery == 0 ? 0.0 : 5.0 + double(scatter >> 16 & 0x3ff) / 1024.0 * 10.0;
        out.push_back({k * chunkMs + lateMs, 1, 960});
    }
    return out;
}

class SoundClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SoundClockTest, EveryChunkIsPlacedWhereItsSoundWasCaptured) {
    const ClockCase& c = GetParam();
    SoundClock clock;
    clock.restart(kRate);
    std::int64_t samples = 0;
    double worst = 0.0;
    for (const Read& read : c.reads) {
        std::vector<std::int64_t> positions;
        for (int i = 0; i < read.chunks; ++i)
            positions.push_back(clock.add(read.readMs, read.samples));
        for (std::int64_t position : positions) {
            ASSERT_EQ(position, samples);
            samples += read.samples;
            const double truth = c.firstCaptureMs + double(position) * c.msPerSample;
            worst = std::max(worst, std::abs(clock.timeOf(position) - truth));
        }
    }
    EXPECT_EQ(clock.samplesRead(), samples);
    EXPECT_LE(worst, c.allowedErrorMs) << c.what;
}

const double kExact = 1000.0 / kRate;
// A device 0.25 % slower than the steady clock, read in bursts for a minute:
// the estimate follows it instead of drifting away or jumping a frame every
// few seconds.
const double kSlow = kExact * 1.0025;
// A device 0.01 % faster (a usual sound card's crystal against the system's).
const double kFast = kExact / 1.0001;

INSTANTIATE_TEST_SUITE_P(
    Reads, SoundClockTest,
    ::testing::Values(
        // Read time alone would be up to 25 ms late.
        ClockCase{"one chunk a read", kExact, 0.0, reads(kExact, 600, 1, 0.0), 1e-6},
        // ... and up to 55 ms for the first of each four.
        ClockCase{"four chunks a read", kExact, 0.0, reads(kExact, 600, 4, 0.0), 1e-6},
        // A constant delay cannot be told from sound captured later.
        ClockCase{"bursts read 7 ms late", kExact, 7.0, reads(kExact, 600, 4, 7.0), 1e-6},
        // The sound server's backlog at the start: 400 ms read at once
        // belongs before the first read, not crammed into the moment of it.
        ClockCase{"start-up backlog", kExact, 0.0, reads(kExact, 600, 2, 0.0, 40), 1e-6},
        ClockCase{"slow device clock, a minute of bursts", kSlow, 0.0, reads(kSlow, 6000, 3, 0.0), 2.5},
        // A read at once only every 4 s (200 reads of 20 ms): the estimate
        // stays on it while the late reads come and go, instead of rising to
        // the least late read of the last seconds.
        ClockCase{"a prompt read every 4 s, a minute", kExact, 0.0, mostlyLateReads(kExact, 3000, 200), 1e-6},
        ClockCase{"fast device clock, a prompt read every 4 s", kFast, 0.0, mostlyLateReads(kFast, 3000, 200),
                  0.5}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SoundClock, RestartBeginsANewTimeLine) {
    SoundClock clock;
    clock.restart(kRate);
    clock.add(100.0, 4800);
    EXPECT_DOUBLE_EQ(clock.timeOf(0), 0.0);
    clock.restart(kRate);
    EXPECT_EQ(clock.add(5000.0, 480), 0);
    EXPECT_DOUBLE_EQ(clock.timeOf(0), 4990.0);
    EXPECT_DOUBLE_EQ(clock.timeOf(480), 5000.0);
}

// A device stopped for 8 s: one that renders what it missed at once stays on
// its time line; one that lost the time is noticed a second later; reads
// that are only late (a null sink's blocks of up to two seconds, read at
// once) are neither.
TEST(SoundClock, TimeLostByAStoppedDeviceIsNoticed) {
    struct Case {
        const char* what;
        bool stops;       // the device stops for 8 s after 10 s
        bool catchesUp;   // each read hands over all the sound made until then
        double blockMs;   // the device's delivery: one block of this length a read
        bool lost;
    };
    const Case cases[] = {
        {"stopped, renders what it missed", true, true, 20.0, false},
        {"stopped, lost the time", true, false, 20.0, true},
        {"two-second blocks read at once", false, true, 2000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundClock clock;
        clock.restart(kRate);
        const int blockSamples = int(c.blockMs * kRate / 1000.0);
        double handedMs = 0.0;  // sound handed over so far
        for (double now = c.blockMs; now <= 30000.0; now += c.blockMs) {
            if (c.stops && now > 10000.0 && now <= 18000.0)
                continue;
            // A device that lost the stopped time hands over one block a
            // read, behind by the whole stop ever after.
            const double upTo = c.catchesUp ? now : handedMs + c.blockMs;
            for (; handedMs + c.blockMs <= upTo; handedMs += c.blockMs)
                clock.add(now, blockSamples);
            if (now < 19000.0) {
                EXPECT_FALSE(clock.lostTime()) << "at " << now << " ms";
            }
        }
        EXPECT_EQ(clock.lostTime(), c.lost);
    }
}

// ---------------------------------------------------------------- frame lookup

QueuedFrame frame() {
    return {std::shared_ptr<std::uint8_t>(new std::uint8_t[16](), std::default_delete<std::uint8_t[]>()), 16};
}

TEST(VideoFrameQueue, ASlotsFrameIsKnownOnlyOnceALaterFrameIsQueued) {
    VideoFrameQueue queue;
    EXPECT_FALSE(queue.hasFrameAfter(0));
    queue.push(100, frame());
    queue.push(133, frame());
    struct Case {
        std::int64_t target;
        bool known;
    };
    for (const Case& c : {Case{50, true}, Case{100, true}, Case{132, true}, Case{133, false}, Case{150, false}})
        EXPECT_EQ(queue.hasFrameAfter(c.target), c.known) << c.target;
}

// ---------------------------------------------------------------- waking

TEST(ReaderWakeup, AQueuedFrameWakesTheWaitingReader) {
    auto wakeup = std::make_shared<ReaderWakeup>();
    VideoFrameQueue queue;
    queue.setWakeup(wakeup);
    std::thread reader([&] { wakeup->waitUntil([&] { return queue.hasFrameAfter(100); }); });
    queue.push(50, frame());
    queue.push(150, frame());
    reader.join();  // would hang if the push did not wake it
    EXPECT_TRUE(queue.hasFrameAfter(100));
}

TEST(ReaderWakeup, WritingAFlagWakesTheWaitingReader) {
    auto wakeup = std::make_shared<ReaderWakeup>();
    WakingFlag stop(wakeup);
    std::thread reader([&] { wakeup->waitUntil([&] { return stop.load(); }); });
    stop = true;
    reader.join();
    EXPECT_TRUE(stop);
}

TEST(ReaderWakeup, WaitPastReturnsOnTheNextNotification) {
    auto wakeup = std::make_shared<ReaderWakeup>();
    const std::uint64_t seen = wakeup->generation();
    std::thread reader([&] { wakeup->waitPast(seen, [] { return false; }); });
    wakeup->notify();
    reader.join();
    EXPECT_NE(wakeup->generation(), seen);
}

}  // namespace
}  // namespace tavrisk
