// The screen input's time-ordered frame queue and the frame last handed to the
// encoder.  The capture thread pushes, the encoder thread pops; one mutex.
#pragma once

#include "engine/FfmpegPtr.h"
#include "engine/VideoFrameView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrisk {

class ReaderWakeup;

struct QueuedFrame {
    std::shared_ptr<std::uint8_t> data;  // shared with the views handed out
    int size = 0;
};

struct VideoQueueStats {
    std::int64_t captured = 0;   // frames pushed
    std::int64_t dropped = 0;    // pushed frames that never reached the encoder
    std::int64_t repeated = 0;   // pops that handed out the same picture again
};

class VideoFrameQueue {
public:
    // More than this many queued frames push the oldest out.
    static constexpr std::size_t kBound = 150;

    // The reader to wake at every push (replaces the one before).
    void setWakeup(std::shared_ptr<ReaderWakeup> wakeup);
    void push(std::int64_t timestampMs, QueuedFrame frame);
    // Whether a frame stamped after the target is queued: only then is the
    // newest frame at or before the target known to be the last one there
    // will be (frames reach the queue in the order they were read).
    bool hasFrameAfter(std::int64_t targetMs) const;
    // The stamp of the oldest queued frame, if any.
    std::optional<std::int64_t> oldestStamp() const;
    // The picture for the target time, kept alive by the view.
    VideoFrameView pop(std::int64_t targetMs);
    // Drops every queued frame; the held frame stays.
    void clear();
    std::size_t size() const;
    VideoQueueStats stats() const;

private:
    void holdLocked(QueuedFrame frame, bool handedOut);

    mutable std::mutex lock_;
    std::map<std::int64_t, QueuedFrame> frames_;
    QueuedFrame held_;
    bool heldHandedOut_ = false;
    VideoQueueStats stats_;
    std::shared_ptr<ReaderWakeup> wakeup_;
};

}  // namespace tavrisk
