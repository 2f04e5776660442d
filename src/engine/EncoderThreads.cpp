/*
 * Sizes the picture encoder's threads by pixel throughput, clamped to between one and the
 * processor count.
 */
#include "engine/EncoderThreads.h"

#include <algorithm>
#include <cstdint>

namespace tavrisk {
namespace {

constexpr std::int64_t kPixelsPerThreadSecond = std::int64_t{1920} * 1080 * 30 / 2;

}  // namespace

int encoderThreadCount(int width, int height, int frameRate, unsigned processors) {
    const std::int64_t pixelsPerSecond =
        std::int64_t{std::max(width, 0)} * std::max(height, 0) * std::max(frameRate, 1);
    // The count is rounded up. For example, 2560x1440 at 30 fps gives 110,592,000 / 31,104,000 =
    // 3.56, so 4 threads.
    const std::int64_t wanted = (pixelsPerSecond + kPixelsPerThreadSecond - 1) / kPixelsPerThreadSecond;
    const std::int64_t ceiling = std::max<std::int64_t>(processors, 1);
    return int(std::clamp<std::int64_t>(wanted, 1, ceiling));
}

}  // namespace tavrisk
