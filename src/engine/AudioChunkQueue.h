// The sound input's time-ordered chunk queue.  The capture thread pushes, the
// encoder thread pops the oldest chunk and takes ownership of it.
#pragma once

#include "engine/FfmpegPtr.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace tavrisk {

struct AudioChunk;

class AudioChunkQueue {
public:
    // More than this many queued chunks push the oldest out.
    static constexpr std::size_t kBound = 1500;

    struct Popped {
        std::int64_t timestampMs;
        AvBuffer data;
        int size;
    };

    void push(std::int64_t timestampMs, AvBuffer data, int size);
    std::optional<Popped> pop();
    void clear();
    std::size_t size() const;
    std::int64_t droppedChunks() const;

private:
    struct Chunk {
        AvBuffer data;
        int size = 0;
    };
    mutable std::mutex lock_;
    std::map<std::int64_t, Chunk> chunks_;
    Chunk setAside_;   // the chunk discarded by the last overflow
    std::int64_t dropped_ = 0;
};

}  // namespace tavrisk
