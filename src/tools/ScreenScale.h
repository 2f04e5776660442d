// Tool windows are laid out for a 1080-pixel-high desktop and grow with it.
#pragma once

namespace tavrisk {

// The desktop's height divided by 1080, read once per process.
float screenScale();
// The integer part of n times the scale.
int scaled(int n);

}  // namespace tavrisk
