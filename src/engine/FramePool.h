// Picture buffers of one size, reused instead of allocated per frame: a fresh
// multi-megabyte allocation for every captured frame costs a page fault per
// page.  Buffers go back to the pool when their last holder lets go, from
// whichever thread that is; the pool itself lives until then.
#pragma once

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavrisk {

class FramePool {
public:
    explicit FramePool(std::size_t bufferSize);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A buffer of the pool's size, or null when memory ran out.
    std::shared_ptr<std::uint8_t> get();

private:
    AVBufferPool* pool_;
};

// An FFmpeg buffer reference that shares ownership of `data`, so a frame can
// hand it to an encoder without a copy.
AVBufferRef* shareAsBuffer(const std::shared_ptr<const std::uint8_t>& owner, const std::uint8_t* data,
                           std::size_t size);

}  // namespace tavrisk
