#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

namespace tavrisk {

// How screen pictures become YUV 4:2:0.  Bicubic, with chroma taken from
// every pixel and filtered down: without SWS_FULL_CHR_H_INP swscale first
// averages pixel pairs for chroma in plain C, which costs a third of the
// whole conversion and filters less well than the bicubic taps do.
constexpr int kScreenScaleFlags = SWS_BICUBIC | SWS_FULL_CHR_H_INP;

}  // namespace tavrisk
