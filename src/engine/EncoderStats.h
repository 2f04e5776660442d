// The capture statistics of one file, logged when it closes: what the inputs
// delivered and dropped while this encoder read them, what it wrote, and
// what was left queued.  Taken on the encoder's threads only.
#pragma once

#include "engine/VideoFrameQueue.h"

#include <cstdint>

namespace tavrisk {

class PictureFeed;
class SoundFeed;

class EncoderStats {
public:
    // When the file opens: the inputs' running totals count from here.
    void begin(const PictureFeed& video, const SoundFeed* sound);
    void log(const PictureFeed& video, const SoundFeed* sound, std::int64_t picturesWritten,
             std::int64_t soundMsWritten) const;

private:
    VideoQueueStats videoAtOpen_;
    std::int64_t soundDropsAtOpen_ = 0;
};

}  // namespace tavrisk
