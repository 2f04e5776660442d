// What the encoder reads from its inputs, and nothing more: the screen input
// as a source of stamped pictures, the sound input as a source of stamped
// chunks.  The encoder thread calls every function here; the inputs answer
// from their own locks, so a capture thread may fill them meanwhile.
#pragma once

#include "engine/AudioChunk.h"
#include "engine/VideoFrameView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavrisk {

class ReaderWakeup;
struct VideoQueueStats;

class PictureFeed {
public:
    virtual ~PictureFeed() = default;

    // The picture the encoder will be given: the recorded region's size
    // (even) and the rate it is grabbed at.
    virtual int frameRate() const = 0;
    virtual int regionWidth() const = 0;
    virtual int regionHeight() const = 0;

    // The newest picture stamped at or before the target (recording clock,
    // ms); the last one handed out again when none is newer.
    virtual VideoFrameView pop(std::int64_t targetMs) = 0;
    virtual bool hasFrameAfter(std::int64_t targetMs) const = 0;
    virtual std::optional<std::int64_t> oldestFrameStamp() const = 0;
    virtual std::size_t queuedFrames() const = 0;
    // When the last picture was queued (steady ns): an input that stalls.
    virtual std::int64_t lastFrameTime() const = 0;
    virtual VideoQueueStats queueStats() const = 0;
    // Woken at every queued picture from now on.
    virtual void setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) = 0;
};

class SoundFeed {
public:
    virtual ~SoundFeed() = default;

    // Whether it records at all: a disabled or already stopped input gets no
    // sound stream.
    virtual bool enabled() const = 0;
    virtual bool stopRequested() const = 0;
    virtual AudioFormat audioFormat() const = 0;

    // The oldest queued chunk, empty when none is.
    virtual AudioChunk pop() = 0;
    virtual std::size_t queuedChunks() const = 0;
    // Capture time (recording clock, ms) of the sample `samplesAfter` samples
    // after a chunk's first sample.
    virtual double capturedAtMs(const SoundMark& mark, std::int64_t samplesAfter) const = 0;
    // When the last chunk was queued (steady ns): an input that stalls.
    virtual std::int64_t lastQueuedTime() const = 0;
    virtual std::int64_t droppedChunks() const = 0;  // running total
    // Woken at every queued chunk from now on.
    virtual void setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) = 0;
};

}  // namespace tavrisk
