// The contact sheet's cells in order, worked out before any picture is
// decoded: the pictures' times on the recording's timeline and in their
// files, and the marks where a file begins and where a pause lies.
#pragma once

#include "session/EvidenceSummary.h"

#include <cstdint>
#include <vector>

namespace tavrisk {

struct SheetCell {
    enum class Kind { Picture, Pause, FileStart };
    Kind kind = Kind::Picture;
    int file = 0;                  // index into SummaryFacts::files
    std::int64_t fileMs = 0;       // Picture: the time asked for in the file
    std::int64_t recordedMs = 0;   // where on the recording's timeline
    SummaryPause pause;            // Pause
};

// The wall-clock time at `recordedMs` of recording (pauses do not count):
// the start plus the recorded time plus every pause that began before.
QDateTime wallTimeAt(const SummaryFacts& facts, std::int64_t recordedMs);

// `fileMs[i]` is the length of file i.  Files run one after the other on
// the recording's timeline; a picture every `intervalSeconds` from its
// start, a FileStart before each file when there are several, and a Pause
// where each pause fell.
std::vector<SheetCell> planSheet(const SummaryFacts& facts, const std::vector<std::int64_t>& fileMs,
                                 int intervalSeconds);

// The pauses' places on the recording's timeline (ms), in order.
std::vector<std::int64_t> pausePositions(const SummaryFacts& facts);

}  // namespace tavrisk
