// The frame-rate and quality check made before a screen recording starts.
#pragma once

namespace tavrisk {

enum class RangeIssue { None, FrameRate, Quality };

// Resets at most one out-of-range value to its default (frame rate first) and
// says which; a bad quality behind a bad frame rate waits for the next start.
RangeIssue checkRecordRanges(int& videoFrameRate, int& videoQuality);

struct RangeMessage {
    const char* title;  // UTF-8
    const char* text;   // UTF-8
};

// The information box that tells the user about `issue` (empty texts for None).
RangeMessage rangeMessage(RangeIssue issue);

}  // namespace tavrisk
