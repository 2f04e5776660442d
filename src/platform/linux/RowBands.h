// Rows of a picture to fetch again, as few and as large requests as pay off.
#pragma once

#include "platform/ScreenGrabber.h"

#include <vector>

namespace tavrisk {

// The bands cut to rows 0 .. height - 1 and columns 0 .. width - 1, sorted,
// and joined where they overlap or lie closer than a few rows (one request
// for both costs less than two; the joined band spans the columns of both).
// Empty bands are dropped.
std::vector<RowBand> mergeBands(std::vector<RowBand> bands, int width, int height);

}  // namespace tavrisk
