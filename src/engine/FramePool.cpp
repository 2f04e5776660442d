#include "engine/FramePool.h"

#include <climits>

namespace tavrisk {

FramePool::FramePool(std::size_t bufferSize)
    : pool_(bufferSize <= std::size_t(INT_MAX) ? av_buffer_pool_init(bufferSize, nullptr) : nullptr) {}

// Frees the pool once the last buffer handed out has come back.
FramePool::~FramePool() { av_buffer_pool_uninit(&pool_); }

std::shared_ptr<std::uint8_t> FramePool::get() {
    AVBufferRef* ref = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!ref)
        return nullptr;
    return std::shared_ptr<std::uint8_t>(ref->data, [ref](std::uint8_t*) mutable { av_buffer_unref(&ref); });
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
