/*
 * Stages raw device bytes in one buffer of kCapacity bytes. append copies them in, cuts off whole
 * encoder frames and converts each through a resampler that changes only the sample format (same
 * rate and layout on both sides), then hands it to the sink; flush empties the remainder.
 * configure must succeed before either is called.
 */
#include "engine/AudioStaging.h"

#include <algorithm>
#include <cstring>

namespace tavrisk {

bool AudioStaging::configure(AVSampleFormat inputFormat, const AVCodecContext* encoder) {
    const int channels = encoder->ch_layout.nb_channels;
    // An encoder that reports no fixed frame size gets 1024 samples; for stereo 16-bit input that
    // is 1024 × 4 = 4096 bytes per frame.
    frameSamples_ = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    inputBytesPerSample_ = av_get_bytes_per_sample(inputFormat) * channels;
    frameBytes_ = frameSamples_ * inputBytesPerSample_;
    if (inputBytesPerSample_ <= 0 || frameBytes_ > kCapacity)
        return false;
    SwrContext* resampler = nullptr;
    // FFmpeg 5.1 takes the layouts through non-const pointers without writing them.
    auto* layout = const_cast<AVChannelLayout*>(&encoder->ch_layout);
    if (swr_alloc_set_opts2(&resampler, layout, encoder->sample_fmt, encoder->sample_rate,
                            layout, inputFormat, encoder->sample_rate, 0, nullptr) < 0)
        return false;
    resampler_.reset(resampler);
    if (swr_init(resampler_.get()) < 0)
        return false;
    frame_.reset(av_frame_alloc());
    buffer_ = allocBuffer(kCapacity);
    if (!frame_ || !buffer_)
        return false;
    frame_->format = encoder->sample_fmt;
    frame_->sample_rate = encoder->sample_rate;
    frame_->nb_samples = frameSamples_;
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder->ch_layout) < 0)
        return false;
    return av_frame_get_buffer(frame_.get(), 0) >= 0;
}

bool AudioStaging::sendFrame(int samples, const FrameSink& sink) {
    if (av_frame_make_writable(frame_.get()) < 0)
        return false;
    const std::uint8_t* input = buffer_.get() + consumed_;
    frame_->nb_samples = samples;
    const int converted = swr_convert(resampler_.get(), frame_->extended_data, samples, &input, samples);
    // Consumption advances by the requested samples, whatever swr_convert returned.
    consumed_ += samples * inputBytesPerSample_;
    if (converted <= 0)
        return true;  // nothing to encode, not a failure of the sink
    frame_->nb_samples = converted;
    return sink(frame_.get());
}

bool AudioStaging::append(const std::uint8_t* data, int size, const FrameSink& sink) {
    while (size > 0) {
        const int piece = std::min(size, kCapacity - staged_);
        std::memcpy(buffer_.get() + staged_, data, std::size_t(piece));
        staged_ += piece;
        data += piece;
        size -= piece;
        bool ok = true;
        while (ok && staged_ - consumed_ >= frameBytes_)
            ok = sendFrame(frameSamples_, sink);
        // When every frame was accepted, the tail moved to the front is shorter than one frame,
        // and since frameBytes_ never exceeds kCapacity the next piece has room. Example: 10000
        // bytes at 4096 per frame send two frames and leave 1808 staged.
        std::memmove(buffer_.get(), buffer_.get() + consumed_, std::size_t(staged_ - consumed_));
        staged_ -= consumed_;
        consumed_ = 0;
        if (!ok)
            return false;
    }
    return true;
}

bool AudioStaging::flush(const FrameSink& sink, bool encoderTakesShortFrame) {
    // With 1808 bytes left and 4 bytes per sample instant this is 452 samples. When the encoder
    // takes no short frame they are dropped, and the staging is emptied either way.
    const int samples = (staged_ - consumed_) / inputBytesPerSample_;
    bool ok = true;
    if (samples > 0 && encoderTakesShortFrame)
        ok = sendFrame(samples, sink);
    staged_ = consumed_ = 0;
    return ok;
}

}  // namespace tavrisk
