// The status tick's rule as one table: which check acts, in which order.
#include "recording/TickDecision.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavrisk {
namespace {

// The units differ per fact: idle times are in nanoseconds, file sizes in bytes and the recorded
// time of the segment in milliseconds.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kMB = 1024 * 1024;
constexpr std::int64_t kHourMs = 3'600'000;

// A file-mode recording with every worker fresh and nothing due.
TickFacts quietRecording() {
    // Fields not set here keep TickFacts' defaults. The size cases that do not set
    // maxSingleFileSizeMB depend on that default limit.
    TickFacts f;
    f.recording = true;
    // An idle time of 0 means each worker produced just now, so the watchdog has nothing to
    // restart.
    f.encoderIdleNs = f.videoIdleNs = f.audioIdleNs = 0;
    // A fixed "now" lets scheduled ends be placed relative to it. An end of 0 seconds is then long
    // past and always due.
    f.nowSecsSinceEpoch = 1'700'000'000;
    return f;
}

// Each case changes the quiet facts in one way and names the single action that decideTick must
// return for them.
struct TickCase {
    const char* what;
    std::function<void(TickFacts&)> change;
    TickAction expected;
};

class TickDecisionTest : public ::testing::TestWithParam<TickCase> {};

// Both sides are compared as int, so a mismatch prints the numbers of the two actions next to the
// case's label.
TEST_P(TickDecisionTest, FirstApplicableCheckWins) {
    TickFacts facts = quietRecording();
    GetParam().change(facts);
    EXPECT_EQ(int(decideTick(facts)), int(GetParam().expected)) << GetParam().what;
}

// The cases follow the order in which the checks take precedence: the pause gate, the watchdog,
// output faults, stream mode, the scheduled end, the size split, then the time split. 21 * kSecond
// - 1 ns is still 20 whole seconds, so no restart. The size threshold is the limit less one
// megabyte: 1023 * kMB splits, while 1024 bytes fewer does not. Under a 1 MB limit the cut moves
// to nine tenths, 943718.4 bytes: 922 * 1024 = 944128 splits and 921 * 1024 = 943104 does not.
const TickCase kCases[] = {
    {"nothing due", [](TickFacts&) {}, TickAction::None},
    {"paused: no check runs",
     [](TickFacts& f) { f.recording = false; f.videoIdleNs = 60 * kSecond; }, TickAction::None},
    // Watchdog: more than 20 whole seconds.
    {"video idle 20.9 s", [](TickFacts& f) { f.videoIdleNs = 21 * kSecond - 1; }, TickAction::None},
    {"video idle 21 s", [](TickFacts& f) { f.videoIdleNs = 21 * kSecond; }, TickAction::RestartVideoStalled},
    {"audio idle 21 s", [](TickFacts& f) { f.audioIdleNs = 21 * kSecond; }, TickAction::RestartAudioStalled},
    {"no sound input is never stalled", [](TickFacts& f) { f.audioIdleNs = kNoWorker; }, TickAction::None},
    {"encoder gave up on a write", [](TickFacts& f) { f.encoderGaveUp = true; },
     TickAction::RestartEncoderStalled},
    {"encoder is named before the inputs",
     [](TickFacts& f) { f.encoderIdleNs = f.videoIdleNs = f.audioIdleNs = 30 * kSecond; },
     TickAction::RestartEncoderStalled},
    {"settling switch silences the watchdog",
     [](TickFacts& f) { f.switching = true; f.encoderGaveUp = true; f.videoIdleNs = 30 * kSecond; },
     TickAction::None},
    {"stall wins over a due split",
     [](TickFacts& f) { f.videoIdleNs = 21 * kSecond; f.splitBySize = true; f.currentFileBytes = 2000 * kMB; },
     TickAction::RestartVideoStalled},
    // A file that cannot be written: lost ends at once, a full disk or write
    // error gets one restart first.
    {"lost file stops at once", [](TickFacts& f) { f.outputLost = true; f.encoderGaveUp = true; },
     TickAction::StopOutputFault},
    {"full disk: the one restart",
     [](TickFacts& f) { f.outputUnwritable = true; f.encoderGaveUp = true; }, TickAction::RestartEncoderStalled},
    {"full disk again after the restart stops",
     [](TickFacts& f) { f.outputUnwritable = true; f.outputFaultRestarted = true; }, TickAction::StopOutputFault},
    {"restart used but the new file is fine",
     [](TickFacts& f) { f.outputFaultRestarted = true; }, TickAction::None},
    {"output fault stop wins over a due scheduled end",
     [](TickFacts& f) { f.outputLost = true; f.endTimeEnabled = true; f.endSecsSinceEpoch = 0; },
     TickAction::StopOutputFault},
    {"settling switch leaves a lost file to its new encoder",
     [](TickFacts& f) { f.switching = true; f.outputLost = true; }, TickAction::None},
    {"paused: a lost file is not acted on",
     [](TickFacts& f) { f.recording = false; f.outputLost = true; }, TickAction::None},
    // Stream mode: only the watchdog.
    {"stream stall reconnects", [](TickFacts& f) { f.streamMode = true; f.encoderGaveUp = true; },
     TickAction::RestartEncoderStalled},
    {"stream ignores the scheduled end",
     [](TickFacts& f) { f.streamMode = true; f.endTimeEnabled = true; f.endSecsSinceEpoch = f.nowSecsSinceEpoch; },
     TickAction::None},
    // Scheduled end.
    {"scheduled end reached",
     [](TickFacts& f) { f.endTimeEnabled = true; f.endSecsSinceEpoch = f.nowSecsSinceEpoch; },
     TickAction::ScheduledStop},
    {"scheduled end one second ahead",
     [](TickFacts& f) { f.endTimeEnabled = true; f.endSecsSinceEpoch = f.nowSecsSinceEpoch + 1; }, TickAction::None},
    {"scheduled end wins over a size split",
     [](TickFacts& f) {
         // An end at 0 is already due while a size split is also due; the scheduled end must win.
         f.endTimeEnabled = true; f.endSecsSinceEpoch = 0; f.splitBySize = true; f.currentFileBytes = 2000 * kMB;
     },
     TickAction::ScheduledStop},
    // Size: one megabyte before the limit.
    {"1023 MB of a 1024 MB limit",
     [](TickFacts& f) { f.splitBySize = true; f.currentFileBytes = 1023 * kMB; }, TickAction::SizeSplit},
    {"just under 1023 MB",
     [](TickFacts& f) { f.splitBySize = true; f.currentFileBytes = 1023 * kMB - 1024; }, TickAction::None},
    {"size limit without splitting", [](TickFacts& f) { f.currentFileBytes = 5000 * kMB; }, TickAction::None},
    // A 1 MB limit cuts at nine tenths of it, not at 0 MB: a new file is
    // not cut the moment it begins.
    {"new file under a 1 MB limit",
     [](TickFacts& f) { f.splitBySize = true; f.maxSingleFileSizeMB = 1; f.currentFileBytes = 4096; },
     TickAction::None},
    {"0.9 MB of a 1 MB limit",
     [](TickFacts& f) { f.splitBySize = true; f.maxSingleFileSizeMB = 1; f.currentFileBytes = 922 * 1024; },
     TickAction::SizeSplit},
    {"just under 0.9 MB of a 1 MB limit",
     [](TickFacts& f) { f.splitBySize = true; f.maxSingleFileSizeMB = 1; f.currentFileBytes = 921 * 1024; },
     TickAction::None},
    {"1 MB of a 2 MB limit",
     [](TickFacts& f) { f.splitBySize = true; f.maxSingleFileSizeMB = 2; f.currentFileBytes = kMB; },
     TickAction::SizeSplit},
    {"a limit of 0 never splits",
     [](TickFacts& f) { f.splitBySize = true; f.maxSingleFileSizeMB = 0; f.currentFileBytes = 4096; },
     TickAction::None},
    {"a duration limit of 0 never splits",
     [](TickFacts& f) { f.splitByTime = true; f.maxSingleFileTimeHours = 0; f.segmentRecordedMs = 3000; },
     TickAction::None},
    {"size split wins over a time split",
     [](TickFacts& f) {
         // A size split and a two-hour time split are due together, and the size split is
         // reported.
         f.splitBySize = true; f.currentFileBytes = 1023 * kMB;
         f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = 2 * kHourMs;
     },
     TickAction::SizeSplit},
    // Time: whole hours of the current file.
    {"one hour, split",
     [](TickFacts& f) { f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = kHourMs; },
     TickAction::TimeSplit},
    {"a millisecond short of the hour",
     [](TickFacts& f) { f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = kHourMs - 1; },
     TickAction::None},
    {"reach-time stop in the window",
     [](TickFacts& f) {
         // With reachTimeStop, an hour reached in the window ends the recording instead of
         // splitting it.
         f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = kHourMs; f.reachTimeStop = true;
     },
     TickAction::DurationStop},
    {"reach-time stop from the command line only splits",
     [](TickFacts& f) {
         // The same reach-time condition in command-line mode only splits.
         f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = kHourMs;
         f.reachTimeStop = true; f.commandLineMode = true;
     },
     TickAction::TimeSplit},
    {"reach-time stop with a scheduled end only splits",
     [](TickFacts& f) {
         // A scheduled end 60 seconds ahead is not yet due, yet its presence alone turns the
         // reach-time stop back into a split.
         f.splitByTime = true; f.maxSingleFileTimeHours = 1; f.segmentRecordedMs = kHourMs;
         f.reachTimeStop = true; f.endTimeEnabled = true; f.endSecsSinceEpoch = f.nowSecsSinceEpoch + 60;
     },
     TickAction::TimeSplit},
};

// ValuesIn runs one test per table row. The rows are named by index, so a failure is identified by
// the label streamed from what.
INSTANTIATE_TEST_SUITE_P(Table, TickDecisionTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace tavrisk
