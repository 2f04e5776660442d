// Tool windows are laid out for a 1080-pixel-high desktop and grow with it.
#pragma once

namespace tavrisk {

// The desktop's height divided by 1080, read once per process.
float screenScale();
// The integer part of n times the scale.
int scaled(int n);
// The same, but never below n: widgets whose texts keep their size on a
// smaller desktop must not shrink under them.
int scaledNotSmaller(int n);

}  // namespace tavrisk
