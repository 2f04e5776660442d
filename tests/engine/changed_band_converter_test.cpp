// Converting the changed rows only gives, byte for byte, what converting the
// whole picture gives: the persistent picture never drifts from the screen.
#include "engine/ChangedBandConverter.h"
#include "engine/FfmpegPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tavrisk {
namespace {

std::vector<std::uint8_t> wholeConversion(const std::vector<std::uint8_t>& pixels, int width, int height) {
    SwsPtr scaler(sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P, kScreenScaleFlags,
                                 nullptr, nullptr, nullptr));
    std::vector<std::uint8_t> out(std::size_t(width) * height * 3 / 2);
    const std::size_t luma = std::size_t(width) * height;
    std::uint8_t* planes[4] = {out.data(), out.data() + luma, out.data() + luma * 5 / 4, nullptr};
    const int strides[4] = {width, width / 2, width / 2, 0};
    const std::uint8_t* source[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler.get(), source, sourceStrides, 0, height, planes, strides);
    return out;
}

void scribble(std::vector<std::uint8_t>& pixels, int width, const RowBand& band, std::mt19937& random) {
    for (int row = band.top; row < band.bottom; ++row)
        for (int x = std::max(band.left, 0) * 4; x < std::min(band.right, width) * 4; ++x)
            pixels[std::size_t(row) * width * 4 + x] = std::uint8_t(random());
}

struct BandCase {
    int width, height;
    std::vector<RowBand> changed;  // after a first whole conversion
};

class ChangedBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(ChangedBandTest, ChangedRowsOnlyEqualTheWholeConversion) {
    const BandCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<std::uint8_t> pixels(std::size_t(c.width) * c.height * 4);
    scribble(pixels, c.width, {0, c.height}, random);
    ChangedBandConverter converter(c.width, c.height);
    const std::size_t size = std::size_t(c.width) * c.height * 3 / 2;

    const std::shared_ptr<std::uint8_t> first = converter.convert(pixels.data(), c.width * 4, {});
    ASSERT_TRUE(first);
    const std::vector<std::uint8_t> firstCopy(first.get(), first.get() + size);
    EXPECT_EQ(firstCopy, wholeConversion(pixels, c.width, c.height)) << "the first picture is converted whole";

    for (const RowBand& band : c.changed)
        scribble(pixels, c.width, band, random);
    const std::shared_ptr<std::uint8_t> second = converter.convert(pixels.data(), c.width * 4, c.changed);
    ASSERT_TRUE(second);
    if (!c.changed.empty()) {
        EXPECT_NE(second.get(), first.get()) << "a picture handed out is never written again";
    }
    EXPECT_EQ(std::vector<std::uint8_t>(first.get(), first.get() + size), firstCopy);
    EXPECT_EQ(std::vector<std::uint8_t>(second.get(), second.get() + size),
              wholeConversion(pixels, c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, ChangedBandTest,
    ::testing::Values(BandCase{1920, 1080, {{200, 560}}},           // a video window
                      BandCase{1920, 1080, {{0, 1}}},               // the top row
                      BandCase{1920, 1080, {{1079, 1080}}},         // the bottom row, in a short last tile
                      BandCase{640, 360, {{63, 65}, {127, 129}}},   // across tile edges
                      BandCase{640, 360, {{64, 70}}},               // from a tile's first row
                      BandCase{640, 360, {{120, 128}}},             // to a tile's last row
                      BandCase{640, 360, {{10, 20, 200, 201}}},     // one column
                      BandCase{322, 202, {{10, 20}, {150, 202}}},   // a small odd-sized region
                      BandCase{640, 360, {}},                       // nothing: a copy of the last
                      BandCase{1920, 1080, {{200, 560, 200, 840}}}, // the video window's columns only
                      BandCase{1920, 1080, {{500, 532, 1901, 1913}}},  // odd columns near the right edge
                      BandCase{1920, 1080, {{0, 40, 0, 3}, {30, 90, 999, 1001}}},  // left edge; joined spans
                      BandCase{322, 202, {{100, 110, 300, 322}}},   // the right edge of an odd width
                      BandCase{640, 360, {{0, 360}}},               // all of it: a moving region
                      BandCase{1920, 1080, {{0, 600}, {590, 1080}}}));  // all of it in two bands

}  // namespace
}  // namespace tavrisk
