// Fitting a requested capture rectangle onto the input picture: inside it and
// on even coordinates, as planar 4:2:0 needs.
#pragma once

#include "platform/CaptureRegion.h"

namespace tavrisk {

// inputWidth and inputHeight are already even.
CaptureRegion clampRegion(CaptureRegion requested, int inputWidth, int inputHeight);

}  // namespace tavrisk
