/*
 * Counts all-zero pictures in a row from the start of a cast and reports once when the count
 * reaches kPicturesBeforeWarning. The first picture with any nonzero byte, or the warning itself,
 * sets decided_, and later calls then return false without scanning.
 */
#include "engine/ZeroPictureWatch.h"

#include <algorithm>
#include <cstddef>

namespace tavrisk {

bool pictureIsAllZero(const std::uint8_t* pixels, int rowBytes, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        // Only rowBytes of each row are checked, so padding up to stride is ignored. The ptrdiff_t
        // product avoids int overflow on large pictures.
        const std::uint8_t* row = pixels + std::ptrdiff_t(y) * stride;
        if (std::any_of(row, row + rowBytes, [](std::uint8_t byte) { return byte != 0; }))
            return false;
    }
    return true;
}

bool ZeroPictureWatch::warnAfter(const std::uint8_t* pixels, int rowBytes, int height, int stride) {
    if (decided_)
        return false;
    if (!pictureIsAllZero(pixels, rowBytes, height, stride)) {
        decided_ = true;  // the cast shows something: nothing to watch any more
        return false;
    }
    // With the bound at 10, the tenth zero picture makes the count 10 and returns true.
    if (++zeroPictures_ < kPicturesBeforeWarning)
        return false;
    decided_ = true;
    return true;
}

}  // namespace tavrisk
