// Where a desktop rectangle lies in the picture of a monitor's screen cast.
#include "engine/CastScreenSource.h"

#include "engine/ZeroPictureWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavrisk {
namespace {

struct CastCase {
    const char* name;
    CaptureRegion region;  // desktop coordinates
    QRect monitor;         // the monitor's place and size on the desktop
    int streamWidth;
    int streamHeight;
    CaptureRegion expected;  // in the stream's pixels
};

TEST(CastRegion, DesktopRectanglesLandInTheirMonitorsStream) {
    const CastCase cases[] = {
        {"whole primary", {1920, 1080, 0, 0}, {0, 0, 1920, 1080}, 1920, 1080, {1920, 1080, 0, 0}},
        {"on the monitor right of it", {640, 360, 2020, 100}, {1920, 0, 1280, 720}, 1280, 720, {640, 360, 100, 100}},
        {"stream at twice the desktop's scale", {100, 50, 11, 21}, {0, 0, 1280, 720}, 2560, 1440,
         {200, 100, 22, 42}},
        {"past the right edge", {200, 100, 1800, 0}, {0, 0, 1920, 1080}, 1920, 1080, {118, 100, 1800, 0}},
        {"odd place and size", {300, 201, 101, 51}, {0, 0, 1920, 1080}, 1920, 1080, {302, 202, 100, 50}},
        {"all screens on one monitor", {3200, 1080, 0, 0}, {0, 0, 1920, 1080}, 1920, 1080, {1918, 1080, 0, 0}},
        {"empty means the whole monitor", {0, 0, 0, 0}, {1920, 0, 1280, 720}, 1280, 720, {1280, 720, 0, 0}},
    };
    for (const CastCase& c : cases) {
        const CaptureRegion got = castRegion(c.region, c.monitor, c.streamWidth, c.streamHeight);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.width << "x" << got.height << " at " << got.x << ","
                                   << got.y;
    }
}

// BGRx pictures as a cast delivers them: rows of width * 4 bytes, `stride`
// apart; the bytes past a row's end belong to no pixel.
struct CastFrame {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    CastFrame(int w, int h, int padding) : width(w), height(h), stride(w * 4 + padding), bytes(std::size_t(stride) * h) {
        for (int y = 0; y < h; ++y)  // padding holds garbage, as it may
            std::fill_n(bytes.begin() + std::ptrdiff_t(y) * stride + w * 4, padding, 0xAB);
    }
    void setPixel(int x, int y, std::uint32_t bgrx) {
        std::memcpy(bytes.data() + std::ptrdiff_t(y) * stride + x * 4, &bgrx, 4);
    }
    bool observe(ZeroPictureWatch& watch) const { return watch.warnAfter(bytes.data(), width * 4, height, stride); }
};

TEST(ZeroPictures, AllZeroCastIsWarnedOfOnceAndAPictureWithContentNever) {
    const CastFrame zero(64, 36, 16);
    CastFrame lastPixelLit(64, 36, 16);
    lastPixelLit.setPixel(63, 35, 0x00000001);  // one dark-blue pixel in the far corner
    CastFrame opaqueBlack(64, 36, 16);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            opaqueBlack.setPixel(x, y, 0xFF000000);  // black with its alpha byte set: a black screen, not none

    ZeroPictureWatch black;
    int warnings = 0;
    for (int i = 1; i <= 3 * ZeroPictureWatch::kPicturesBeforeWarning; ++i) {
        const bool warned = zero.observe(black);
        EXPECT_EQ(warned, i == ZeroPictureWatch::kPicturesBeforeWarning) << "picture " << i;
        warnings += warned;
    }
    EXPECT_EQ(warnings, 1);

    for (const CastFrame* content : {&lastPixelLit, &opaqueBlack}) {
        ZeroPictureWatch watch;
        EXPECT_FALSE(content->observe(watch));
        for (int i = 0; i < 2 * ZeroPictureWatch::kPicturesBeforeWarning; ++i)
            EXPECT_FALSE(zero.observe(watch)) << "warned although the cast showed something";
    }
    // A few zero pictures before the first real one are a cast starting up.
    ZeroPictureWatch startingUp;
    for (int i = 1; i < ZeroPictureWatch::kPicturesBeforeWarning; ++i)
        EXPECT_FALSE(zero.observe(startingUp));
    EXPECT_FALSE(lastPixelLit.observe(startingUp));
    EXPECT_FALSE(zero.observe(startingUp));
}

}  // namespace
}  // namespace tavrisk
