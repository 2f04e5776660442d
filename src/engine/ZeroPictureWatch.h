// Whether a screen cast sends nothing but zero bytes.  A compositor that
// cannot copy its screen without a GPU (seen on KWin) hands out pictures of
// all zeros, and the recording would be black without a word.
#pragma once

#include <cstdint>

namespace tavrisk {

// True when each of `height` rows of `rowBytes` bytes, `stride` apart, holds
// only zeros.
bool pictureIsAllZero(const std::uint8_t* pixels, int rowBytes, int height, int stride);

// Looks at the first pictures of a cast, and no further once one shows
// anything: a desktop that is truly black still has a pointer, a panel or an
// opaque alpha byte somewhere in its first few pictures.
class ZeroPictureWatch {
public:
    static constexpr int kPicturesBeforeWarning = 10;

    // True exactly once: at the picture that makes kPicturesBeforeWarning
    // all-zero pictures in a row from the start.
    bool warnAfter(const std::uint8_t* pixels, int rowBytes, int height, int stride);

private:
    int zeroPictures_ = 0;
    bool decided_ = false;
};

}  // namespace tavrisk
