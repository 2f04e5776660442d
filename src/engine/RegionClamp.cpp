#include "engine/RegionClamp.h"

#include <algorithm>

namespace tavrisk {

CaptureRegion clampRegion(CaptureRegion r, int inputWidth, int inputHeight) {
    if (r.x < 0)
        r.x = 0;
    else if (r.x > inputWidth)
        r.x = inputWidth - 10;
    if (r.y < 0)
        r.y = 0;
    else if (r.y > inputHeight)
        r.y = inputHeight - 10;
    if (r.x + r.width > inputWidth)
        r.width = inputWidth - r.x - 2;
    if (r.y + r.height > inputHeight)
        r.height = inputHeight - r.y - 2;
    if (r.x % 2) {
        r.x -= 1;
        r.width += 1;
    }
    if (r.y % 2) {
        r.y -= 1;
        r.height += 1;
    }
    if (r.width % 2)
        r.width += 1;
    if (r.height % 2)
        r.height += 1;
    // A degenerate request (nothing left of it) still yields a picture the
    // encoder can take rather than an empty one.
    r.width = std::max(r.width, 2);
    r.height = std::max(r.height, 2);
    return r;
}

}  // namespace tavrisk
