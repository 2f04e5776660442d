#include "app/RecordRanges.h"

namespace tavrisk {
namespace {

constexpr int kDefaultFrameRate = 15;
constexpr int kDefaultQuality = 20;

}  // namespace

RangeIssue checkRecordRanges(int& videoFrameRate, int& videoQuality) {
    if (videoFrameRate > 30 || videoFrameRate < 1) {
        videoFrameRate = kDefaultFrameRate;
        return RangeIssue::FrameRate;
    }
    if (videoQuality > 100 || videoQuality < 1) {
        videoQuality = kDefaultQuality;
        return RangeIssue::Quality;
    }
    return RangeIssue::None;
}

RangeMessage rangeMessage(RangeIssue issue) {
    switch (issue) {
    case RangeIssue::FrameRate:
        return {"错误", "视频帧率设置太大或者太小,已经还原成默认值15"};
    case RangeIssue::Quality:
        return {"错误", "视频质量设置太大或者太小,已经还原成默认值20"};
    case RangeIssue::None:
        break;
    }
    return {"", ""};
}

}  // namespace tavrisk
