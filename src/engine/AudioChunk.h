// Sound as the sound input hands it to the encoder: chunks of interleaved
// device samples, each placed on the sound's time line.
#pragma once

#include "engine/SoundClock.h"

#include <cstdint>
#include <memory>

namespace tavrisk {

// What the chunks hold: interleaved samples in the device decoder's layout.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int sampleFormat = -1;           // FFmpeg AVSampleFormat, always a packed one
    std::uint64_t channelMask = 0;   // 0 when the device names no layout
    std::int64_t bitRate = 0;
};

// One decoded device packet, interleaved samples; owns its buffer.
struct AudioChunk {
    std::unique_ptr<std::uint8_t, void (*)(void*)> data{nullptr, nullptr};
    int size = 0;
    SoundMark mark;   // where its first sample lies on the sound's time line
    explicit operator bool() const { return data != nullptr; }
};

}  // namespace tavrisk
