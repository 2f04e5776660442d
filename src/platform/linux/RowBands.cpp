/*
 * Clips row bands to the picture and drops empty ones. It then sorts them by top row and joins
 * each into the previous band when its top lies within eight rows of that band's bottom.
 */
#include "platform/linux/RowBands.h"

#include <algorithm>

namespace tavrisk {
namespace {

constexpr int kJoinGap = 8;  // rows

}  // namespace

std::vector<RowBand> mergeBands(std::vector<RowBand> bands, int width, int height) {
    std::vector<RowBand> merged;
    for (RowBand& band : bands) {
        band.top = std::max(band.top, 0);
        band.bottom = std::min(band.bottom, height);
        band.left = std::max(band.left, 0);
        band.right = std::min(band.right, width);
    }
    bands.erase(std::remove_if(bands.begin(), bands.end(),
                               [](const RowBand& b) { return b.bottom <= b.top || b.right <= b.left; }),
                bands.end());
    std::sort(bands.begin(), bands.end(), [](const RowBand& a, const RowBand& b) { return a.top < b.top; });
    for (const RowBand& band : bands) {
        // Bands over rows 0–10 and 15–20 join into 0–20, since 15 ≤ 10 + 8. Because of the sort by
        // top, the merged list stays ordered.
        if (!merged.empty() && band.top <= merged.back().bottom + kJoinGap) {
            RowBand& last = merged.back();
            last.bottom = std::max(last.bottom, band.bottom);
            last.left = std::min(last.left, band.left);
            last.right = std::max(last.right, band.right);
        } else {
            merged.push_back(band);
        }
    }
    return merged;
}

}  // namespace tavrisk
