// A rectangle of the screen in device pixels: what a recording captures, and
// what a grabber is asked to fetch.
#pragma once

namespace tavrisk {

struct CaptureRegion {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const CaptureRegion& o) const {
        return width == o.width && height == o.height && x == o.x && y == o.y;
    }
    bool operator!=(const CaptureRegion& o) const { return !(*this == o); }
};

}  // namespace tavrisk
