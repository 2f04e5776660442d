// Collects device sound chunks until one encoder frame's worth is there, then
// converts that frame to the encoder's sample format.  Chunks of any size go
// through: a chunk larger than the free space is taken in pieces.
#pragma once

#include "engine/FfmpegPtr.h"

#include <cstdint>
#include <functional>

namespace tavrisk {

class AudioStaging {
public:
    static constexpr int kCapacity = 409600;

    // Receives each converted frame; false stops the feeding (a write failed).
    using FrameSink = std::function<bool(AVFrame*)>;

    // inputFormat: packed device samples; the encoder gives rate, layout,
    // sample format and frame size.  False when conversion cannot be set up.
    bool configure(AVSampleFormat inputFormat, const AVCodecContext* encoder);

    // False when the sink refused a frame.
    bool append(const std::uint8_t* data, int size, const FrameSink& sink);
    // Sends what is left as one short last frame (when the encoder takes
    // one); false when the sink refused it.
    bool flush(const FrameSink& sink, bool encoderTakesShortFrame);

    int stagedBytes() const { return staged_ - consumed_; }
    int frameBytes() const { return frameBytes_; }

private:
    bool sendFrame(int samples, const FrameSink& sink);

    AvBuffer buffer_;
    int staged_ = 0;
    int consumed_ = 0;
    int frameSamples_ = 0;
    int frameBytes_ = 0;
    int inputBytesPerSample_ = 0;   // all channels of one sample instant
    SwrPtr resampler_;
    FramePtr frame_;
};

}  // namespace tavrisk
