// A view of one queued picture: luma, then U, then V, back to back.  It keeps
// the picture alive while the holder reads it, so a second reader (the next
// file's encoder during a split) can never free it from under the first.
#pragma once

#include <cstdint>
#include <memory>

namespace tavrisk {

struct VideoFrameView {
    const std::uint8_t* data = nullptr;
    int size = 0;
    std::shared_ptr<const std::uint8_t> keepAlive;
    explicit operator bool() const { return data != nullptr; }
};

}  // namespace tavrisk
