// Fitting a requested capture rectangle onto the input picture: inside it and
// on even coordinates, as planar 4:2:0 needs.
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
};

// inputWidth and inputHeight are already even.
CaptureRegion clampRegion(CaptureRegion requested, int inputWidth, int inputHeight);

}  // namespace tavrisk
