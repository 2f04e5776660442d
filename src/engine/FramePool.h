// Picture buffers of one size, reused instead of allocated per frame: a fresh
// multi-megabyte allocation for every captured frame costs a page fault per
// page.  Buffers go back to the pool when their last holder lets go, from
// whichever thread that is; the pool's state lives until then.  The pool
// keeps only as many buffers as were recently in use at once (the encoder's
// actual lag), so a burst's surplus goes back to the system afterwards.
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
    // Buffers kept for reuse now (none of them handed out).
    std::size_t idleBuffers() const;

    // The demand is the most buffers out at once within this many get()s.
    static constexpr int kDemandWindow = 64;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// An FFmpeg buffer reference that shares ownership of `data`, so a frame can
// hand it to an encoder without a copy.
AVBufferRef* shareAsBuffer(const std::shared_ptr<const std::uint8_t>& owner, const std::uint8_t* data,
                           std::size_t size);

}  // namespace tavrisk
