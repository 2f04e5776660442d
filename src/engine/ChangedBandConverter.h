// Converts a screen picture (blue, green, red, unused) to planar YUV 4:2:0,
// doing only the rows and columns that changed.  Each result is a fresh buffer: rows that
// did not change are copied from the previous result, which the encoder may
// still be reading and is therefore never written again.
#pragma once

#include "engine/FfmpegPtr.h"
#include "engine/FramePool.h"
#include "engine/ScreenScaling.h"
#include "platform/ScreenGrabber.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tavrisk {

class ChangedBandConverter {
public:
    // width and height even.
    ChangedBandConverter(int width, int height);

    // One contiguous picture (luma, then U, then V) of width x height, or
    // null when memory ran out.  The first call converts every row; a call
    // with nothing changed returns the last picture itself.
    std::shared_ptr<std::uint8_t> convert(const std::uint8_t* pixels, int stride,
                                          const std::vector<RowBand>& changed);
    std::size_t pictureSize() const { return std::size_t(width_) * height_ * 3 / 2; }

    // Rows are converted in tiles of this height, each with this many rows
    // of its neighbours above and below and this many columns left and
    // right of its changed columns, so that the chroma filter sees the same
    // pixels as it would for the whole picture.
    static constexpr int kTileRows = 64;
    // How far (in pixels, either way) a change reaches into the chroma:
    // the bicubic taps of a 2:1 chroma sample span four pixels each side.
    static constexpr int kFilterReach = 4;
    static constexpr int kContextRows = 8;
    static constexpr int kContextColumns = 16;

private:
    struct Span {
        int left = 0;
        int right = 0;  // empty: the tile did not change
    };
    std::vector<Span> changedTiles(const std::vector<RowBand>& changed) const;
    bool convertTile(int tile, const Span& span, const std::uint8_t* pixels, int stride, std::uint8_t* target);
    void copyTile(int tile, const std::uint8_t* from, std::uint8_t* to) const;
    bool convertWhole(const std::uint8_t* pixels, int stride, std::uint8_t* target);
    SwsContext* scalerFor(int columns, int rows);

    int width_;
    int height_;
    int tiles_;
    FramePool pool_;
    std::shared_ptr<std::uint8_t> previous_;
    std::map<std::pair<int, int>, SwsPtr> scalers_;  // by the columns and rows they convert
    std::vector<std::uint8_t> scratch_;  // one tile and its context rows
};

}  // namespace tavrisk
