/*
 * Checks the four numeric recording settings against their ranges, resets each one that falls
 * outside to its default, and collects one issue per reset; rangeMessage then maps each issue to
 * the title and text of the box shown to the user.
 */
#include "app/RecordRanges.h"

namespace tavrisk {
namespace {

constexpr int kDefaultFrameRate = 15;
constexpr int kDefaultQuality = 20;
constexpr int kDefaultSplitSize = 1024;
constexpr int kDefaultSplitTime = 12;

// A value inside the range, ends included, is left alone; otherwise, for example a frame rate of 0
// against 1..30, it becomes the default 15 and its issue is appended.
void resetOutOfRange(int& value, ValueRange range, int defaultValue, RangeIssue issue,
                     std::vector<RangeIssue>& issues) {
    if (range.holds(value))
        return;
    value = defaultValue;
    issues.push_back(issue);
}

}  // namespace

// The fields are written through the references in RangedValues, so the caller's own ints change
// even though the struct is passed as const.
std::vector<RangeIssue> checkRecordRanges(const RangedValues& v) {
    std::vector<RangeIssue> issues;
    resetOutOfRange(v.videoFrameRate, kFrameRateRange, kDefaultFrameRate, RangeIssue::FrameRate, issues);
    resetOutOfRange(v.videoQuality, kQualityRange, kDefaultQuality, RangeIssue::Quality, issues);
    resetOutOfRange(v.maxSingleFileSize, kSplitSizeRange, kDefaultSplitSize, RangeIssue::SplitSize, issues);
    resetOutOfRange(v.maxSingleFileTime, kSplitTimeRange, kDefaultSplitTime, RangeIssue::SplitTime, issues);
    return issues;
}

// None, and any value outside the named cases, falls through to the empty texts after the switch.
RangeMessage rangeMessage(RangeIssue issue) {
    switch (issue) {
    case RangeIssue::FrameRate:
        return {"错误", "视频帧率设置太大或者太小,已经还原成默认值15"};
    case RangeIssue::Quality:
        return {"错误", "视频质量设置太大或者太小,已经还原成默认值20"};
    case RangeIssue::SplitSize:
        return {"错误", "单个文件大小设置太大或者太小,已经还原成默认值1024MB"};
    case RangeIssue::SplitTime:
        return {"错误", "单个文件时长设置太大或者太小,已经还原成默认值12小时"};
    case RangeIssue::None:
        break;
    }
    return {"", ""};
}

}  // namespace tavrisk
