#pragma once

namespace tavrisk {

// How many threads the picture encoder gets for pictures of this size and
// rate on a machine with this many processors (0 when unknown).
//
// Left to itself x264 takes one and a half threads per processor and, tuned
// for no delay, cuts every picture into that many slices.  A desktop stands
// still most of the time: waking a dozen threads thirty times a second then
// costs more processor time than the encoding, and every slice boundary costs
// compression.  One thread encodes half a 1920x1080 stream at 30 frames a
// second with room to spare on a slow processor, so the count follows the
// pixels a second, never below one nor above the processors.
int encoderThreadCount(int width, int height, int frameRate, unsigned processors);

}  // namespace tavrisk
