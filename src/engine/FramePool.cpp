#include "engine/FramePool.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace tavrisk {
namespace {

// swscale stores whole vector registers: scaling a picture narrower than
// 16 pixels into a buffer writes up to this far past its last pixel.
constexpr std::size_t kTailPadding = 64;

}  // namespace

struct FramePool::State {
    std::mutex lock;
    std::size_t bufferSize = 0;
    std::vector<std::uint8_t*> idle;
    int out = 0;             // handed out, not yet back
    int demand = 1;          // most out at once in the last whole window
    int windowPeak = 0;      // most out at once in the current window
    int windowGets = 0;
    bool open = true;        // the pool's owner still lives

    // Over the demand (and one spare), idle buffers are given back.
    void trimLocked() {
        const std::size_t keep = std::size_t(std::max(demand + 1 - out, 0));
        while (idle.size() > keep) {
            av_free(idle.back());
            idle.pop_back();
        }
    }
    void giveBack(std::uint8_t* buffer) {
        std::lock_guard<std::mutex> guard(lock);
        --out;
        if (open && std::size_t(out) + idle.size() < std::size_t(demand) + 1)
            idle.push_back(buffer);
        else
            av_free(buffer);
    }
    ~State() {
        for (std::uint8_t* buffer : idle)
            av_free(buffer);
    }
};

FramePool::FramePool(std::size_t bufferSize) : state_(std::make_shared<State>()) {
    state_->bufferSize = bufferSize;
}

// Buffers still handed out return to the state, which frees them.
FramePool::~FramePool() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->open = false;
    for (std::uint8_t* buffer : state_->idle)
        av_free(buffer);
    state_->idle.clear();
}

std::shared_ptr<std::uint8_t> FramePool::get() {
    State& s = *state_;
    std::uint8_t* buffer = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.bufferSize == 0 || s.bufferSize > std::size_t(INT_MAX))
            return nullptr;
        if (!s.idle.empty()) {
            buffer = s.idle.back();
            s.idle.pop_back();
        }
        ++s.out;
        s.windowPeak = std::max(s.windowPeak, s.out);
        if (++s.windowGets >= kDemandWindow) {
            s.demand = std::max(s.windowPeak, 1);
            s.windowPeak = s.out;
            s.windowGets = 0;
        }
        s.demand = std::max(s.demand, s.out);
        s.trimLocked();
    }
    if (!buffer)
        buffer = static_cast<std::uint8_t*>(av_malloc(s.bufferSize + kTailPadding));
    if (!buffer) {
        std::lock_guard<std::mutex> guard(s.lock);
        --s.out;
        return nullptr;
    }
    std::shared_ptr<State> state = state_;
    return std::shared_ptr<std::uint8_t>(buffer, [state](std::uint8_t* b) { state->giveBack(b); });
}

std::size_t FramePool::idleBuffers() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->idle.size();
}

AVBufferRef* shareAsBuffer(const std::shared_ptr<const std::uint8_t>& owner, const std::uint8_t* data,
                           std::size_t size) {
    auto* held = new std::shared_ptr<const std::uint8_t>(owner);
    AVBufferRef* ref = av_buffer_create(
        const_cast<std::uint8_t*>(data), size,
        [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const std::uint8_t>*>(opaque); },
        held, AV_BUFFER_FLAG_READONLY);
    if (!ref)
        delete held;
    return ref;
}

}  // namespace tavrisk
