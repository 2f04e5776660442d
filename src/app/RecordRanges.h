// The ranges of the numeric settings, and the check made before every
// recording starts.
#pragma once

#include <vector>

namespace tavrisk {

struct ValueRange {
    int low;
    int high;
    bool holds(int value) const { return value >= low && value <= high; }
};

// What the command line's help and the settings dialog offer.
inline constexpr ValueRange kFrameRateRange{1, 30};
inline constexpr ValueRange kQualityRange{1, 100};
inline constexpr ValueRange kSplitSizeRange{1, 102400};  // MB
inline constexpr ValueRange kSplitTimeRange{1, 720};     // hours
inline constexpr ValueRange kWaterMarkTypeRange{0, 2};   // none, text, picture
// Up to a day between the summary's pictures; 0 lets the length of the
// recording decide.
inline constexpr ValueRange kThumbnailSecondsRange{0, 86400};

enum class RangeIssue { None, FrameRate, Quality, SplitSize, SplitTime };

// The values a recording is made with that must lie in their ranges.
struct RangedValues {
    int& videoFrameRate;
    int& videoQuality;
    int& maxSingleFileSize;
    int& maxSingleFileTime;
};

// Resets every out-of-range value to its default and says which were reset,
// in the order above.  All of them in one pass: a value left out of range for
// the next start would reach the encoder (a quality of 500) or split the
// file every few seconds (a duration of 0 hours) in this one.
std::vector<RangeIssue> checkRecordRanges(const RangedValues& values);

struct RangeMessage {
    const char* title;  // UTF-8
    const char* text;   // UTF-8
};

// The information box that tells the user about `issue` (empty texts for None).
RangeMessage rangeMessage(RangeIssue issue);

}  // namespace tavrisk
