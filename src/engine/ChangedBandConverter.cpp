#include "engine/ChangedBandConverter.h"

#include <algorithm>
#include <cstring>

namespace tavrisk {
namespace {

// Scales rows of screen pixels into one contiguous planar picture (luma,
// then U, then V) that is `columns` wide.
void scaleInto(SwsContext* scaler, const std::uint8_t* pixels, int stride, int rows, int columns,
               std::uint8_t* picture) {
    const std::size_t luma = std::size_t(columns) * rows;
    std::uint8_t* planes[4] = {picture, picture + luma, picture + luma * 5 / 4, nullptr};
    const int strides[4] = {columns, columns / 2, columns / 2, 0};
    const std::uint8_t* source[4] = {pixels, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, source, sourceStrides, 0, rows, planes, strides);
}

}  // namespace

ChangedBandConverter::ChangedBandConverter(int width, int height)
    : width_(width), height_(height), tiles_((height + kTileRows - 1) / kTileRows),
      pool_(std::size_t(width) * height * 3 / 2),
      scratch_(std::size_t(width) * (kTileRows + 2 * kContextRows) * 3 / 2) {}

std::vector<ChangedBandConverter::Span> ChangedBandConverter::changedTiles(
    const std::vector<RowBand>& changed) const {
    std::vector<Span> tiles(std::size_t(tiles_), previous_ ? Span{} : Span{0, width_});
    for (const RowBand& band : changed) {
        const int top = std::max(band.top, 0), bottom = std::min(band.bottom, height_);
        const int leftmost = std::max(band.left, 0), rightmost = std::min(band.right, width_);
        if (bottom <= top || rightmost <= leftmost)
            continue;
        // A changed pixel also changes the chroma samples whose filter taps
        // reach it, in the rows and columns around it.
        const int left = std::max(leftmost - kFilterReach, 0) & ~1;
        const int right = std::min((rightmost + kFilterReach + 1) & ~1, width_);
        const int first = std::max(top - kFilterReach, 0) / kTileRows;
        const int last = (std::min(bottom + kFilterReach, height_) - 1) / kTileRows;
        for (int tile = first; tile <= last && tile < tiles_; ++tile) {
            Span& span = tiles[std::size_t(tile)];
            span = span.right > span.left ? Span{std::min(span.left, left), std::max(span.right, right)}
                                          : Span{left, right};
        }
    }
    return tiles;
}

SwsContext* ChangedBandConverter::scalerFor(int columns, int rows) {
    if (scalers_.size() > 32)
        scalers_.clear();
    SwsPtr& scaler = scalers_[{columns, rows}];
    if (!scaler)
        scaler.reset(sws_getContext(columns, rows, AV_PIX_FMT_BGR0, columns, rows, AV_PIX_FMT_YUV420P,
                                    kScreenScaleFlags, nullptr, nullptr, nullptr));
    return scaler.get();
}

// The changed part with its context goes through the scaler as a picture of
// its own; only the changed part is kept.  Windows start on even rows and on
// columns a multiple of 16, so chroma samples line up with those of the
// whole picture.
bool ChangedBandConverter::convertTile(int tile, const Span& span, const std::uint8_t* pixels, int stride,
                                       std::uint8_t* target) {
    const int top = tile * kTileRows;
    const int bottom = std::min(top + kTileRows, height_);
    const int from = std::max(top - kContextRows, 0);
    const int to = std::min(bottom + kContextRows, height_);
    const int windowLeft = std::max((span.left & ~15) - kContextColumns, 0);
    const int windowRight = std::min(((span.right + 15) & ~15) + kContextColumns, width_);
    const int columns = windowRight - windowLeft;
    SwsContext* scaler = scalerFor(columns, to - from);
    if (!scaler)
        return false;
    scaleInto(scaler, pixels + std::size_t(from) * stride + std::size_t(windowLeft) * 4, stride, to - from, columns,
              scratch_.data());
    const std::size_t lumaSize = std::size_t(columns) * (to - from);
    const std::uint8_t* planes[3] = {scratch_.data(), scratch_.data() + lumaSize, scratch_.data() + lumaSize * 5 / 4};

    const std::size_t wholeLuma = std::size_t(width_) * height_;
    const int skipRows = top - from;
    const int skipColumns = span.left - windowLeft;
    const std::size_t keep = std::size_t(span.right - span.left);
    for (int row = top; row < bottom; ++row)
        std::memcpy(target + std::size_t(row) * width_ + span.left,
                    planes[0] + std::size_t(row - top + skipRows) * columns + skipColumns, keep);
    const int half = width_ / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        std::uint8_t* chroma = target + wholeLuma + (plane - 1) * wholeLuma / 4;
        for (int row = top / 2; row < bottom / 2; ++row)
            std::memcpy(chroma + std::size_t(row) * half + span.left / 2,
                        planes[plane] + std::size_t(row - top / 2 + skipRows / 2) * (columns / 2) + skipColumns / 2,
                        keep / 2);
    }
    return true;
}

// A picture changed all over (the first one, a moving region) goes through
// the scaler in one pass straight into its buffer: tiles would convert their
// context rows twice and copy every row once more.
bool ChangedBandConverter::convertWhole(const std::uint8_t* pixels, int stride, std::uint8_t* target) {
    SwsContext* scaler = scalerFor(width_, height_);
    if (!scaler)
        return false;
    scaleInto(scaler, pixels, stride, height_, width_, target);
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
    const std::vector<Span> tiles = changedTiles(changed);
    // Nothing changed: the last picture stands, as it is never written again.
    if (std::none_of(tiles.begin(), tiles.end(), [](const Span& span) { return span.right > span.left; }))
        return previous_;
    std::shared_ptr<std::uint8_t> picture = pool_.get();
    if (!picture)
        return nullptr;
    const bool everything = std::all_of(tiles.begin(), tiles.end(),
                                        [this](const Span& span) { return span.left == 0 && span.right == width_; });
    if (everything) {
        if (!convertWhole(pixels, stride, picture.get()))
            return nullptr;
        previous_ = picture;
        return picture;
    }
    for (int tile = 0; tile < tiles_; ++tile) {
        const Span& span = tiles[std::size_t(tile)];
        const bool whole = span.left == 0 && span.right == width_;
        if (previous_ && !whole)
            copyTile(tile, previous_.get(), picture.get());
        if (span.right > span.left && !convertTile(tile, span, pixels, stride, picture.get()))
            return nullptr;
    }
    previous_ = picture;
    return picture;
}

}  // namespace tavrisk
