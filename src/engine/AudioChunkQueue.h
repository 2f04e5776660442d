// The sound input's time-ordered chunk queue.  The capture thread pushes, the
// encoder thread pops the oldest chunk and takes ownership of it.
#pragma once

#include "engine/FfmpegPtr.h"
#include "engine/SoundClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrisk {

struct AudioChunk;
class ReaderWakeup;

class AudioChunkQueue {
public:
    // More than this many queued chunks push the oldest out.
    static constexpr std::size_t kBound = 1500;

    struct Popped {
        std::int64_t timestampMs;
        AvBuffer data;
        int size;
        SoundMark mark;
    };

    // The reader to wake at every push (replaces the one before).
    void setWakeup(std::shared_ptr<ReaderWakeup> wakeup);
    void push(std::int64_t timestampMs, AvBuffer data, int size, SoundMark mark = {});
    std::optional<Popped> pop();
    void clear();
    std::size_t size() const;
    std::int64_t droppedChunks() const;

private:
    struct Chunk {
        AvBuffer data;
        int size = 0;
        SoundMark mark;
    };
    mutable std::mutex lock_;
    std::map<std::int64_t, Chunk> chunks_;
    Chunk setAside_;   // the chunk discarded by the last overflow
    std::int64_t dropped_ = 0;
    std::shared_ptr<ReaderWakeup> wakeup_;
};

}  // namespace tavrisk
