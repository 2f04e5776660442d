#include "engine/ChangedBandConverter.h"

#include <algorithm>
#include <cstring>

namespace tavrisk {

ChangedBandConverter::ChangedBandConverter(int width, int height)
    : width_(width), height_(height), tiles_((height + kTileRows - 1) / kTileRows),
      pool_(std::size_t(width) * height * 3 / 2),
      scratch_(std::size_t(width) * (kTileRows + 2 * kContextRows) * 3 / 2) {}

std::vector<bool> ChangedBandConverter::changedTiles(const std::vector<RowBand>& changed) const {
    std::vector<bool> tiles(std::size_t(tiles_), !previous_);
    for (const RowBand& band : changed) {
        const int first = std::max(band.top, 0) / kTileRows;
        const int last = (std::min(band.bottom, height_) - 1) / kTileRows;
        for (int tile = first; tile <= last && tile < tiles_; ++tile)
            tiles[std::size_t(tile)] = true;
    }
    return tiles;
}

SwsContext* ChangedBandConverter::scalerFor(int rows) {
    SwsPtr& scaler = scalers_[rows];
    if (!scaler)
        scaler.reset(sws_getContext(width_, rows, AV_PIX_FMT_BGR0, width_, rows, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
    return scaler.get();
}

// The tile with its context rows goes through the scaler as a picture of its
// own; only the tile's rows are kept.  Tiles and context start on even rows,
// so chroma rows line up with those of the whole picture.
bool ChangedBandConverter::convertTile(int tile, const std::uint8_t* pixels, int stride, std::uint8_t* target) {
    const int top = tile * kTileRows;
    const int bottom = std::min(top + kTileRows, height_);
    const int from = std::max(top - kContextRows, 0);
    const int to = std::min(bottom + kContextRows, height_);
    SwsContext* scaler = scalerFor(to - from);
    if (!scaler)
        return false;
    const std::size_t lumaSize = std::size_t(width_) * (to - from);
    std::uint8_t* planes[4] = {scratch_.data(), scratch_.data() + lumaSize, scratch_.data() + lumaSize * 5 / 4,
                               nullptr};
    const int strides[4] = {width_, width_ / 2, width_ / 2, 0};
    const std::uint8_t* source[4] = {pixels + std::size_t(from) * stride, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, source, sourceStrides, 0, to - from, planes, strides);

    const std::size_t wholeLuma = std::size_t(width_) * height_;
    const int skip = top - from;
    std::memcpy(target + std::size_t(top) * width_, planes[0] + std::size_t(skip) * width_,
                std::size_t(width_) * (bottom - top));
    const int half = width_ / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        std::uint8_t* chroma = target + wholeLuma + (plane - 1) * wholeLuma / 4;
        std::memcpy(chroma + std::size_t(top / 2) * half, planes[plane] + std::size_t(skip / 2) * half,
                    std::size_t(half) * ((bottom - top) / 2));
    }
    return true;
}

void ChangedBandConverter::copyTile(int tile, const std::uint8_t* from, std::uint8_t* to) const {
    const int top = tile * kTileRows;
    const int bottom = std::min(top + kTileRows, height_);
    const std::size_t wholeLuma = std::size_t(width_) * height_;
    std::memcpy(to + std::size_t(top) * width_, from + std::size_t(top) * width_,
                std::size_t(width_) * (bottom - top));
    const int half = width_ / 2;
    for (int plane = 0; plane < 2; ++plane) {
        const std::size_t offset = wholeLuma + plane * wholeLuma / 4 + std::size_t(top / 2) * half;
        std::memcpy(to + offset, from + offset, std::size_t(half) * ((bottom - top) / 2));
    }
}

std::shared_ptr<std::uint8_t> ChangedBandConverter::convert(const std::uint8_t* pixels, int stride,
                                                            const std::vector<RowBand>& changed) {
    std::shared_ptr<std::uint8_t> picture = pool_.get();
    if (!picture)
        return nullptr;
    const std::vector<bool> tiles = changedTiles(changed);
    for (int tile = 0; tile < tiles_; ++tile) {
        if (!tiles[std::size_t(tile)])
            copyTile(tile, previous_.get(), picture.get());
        else if (!convertTile(tile, pixels, stride, picture.get()))
            return nullptr;
    }
    previous_ = picture;
    return picture;
}

}  // namespace tavrisk
