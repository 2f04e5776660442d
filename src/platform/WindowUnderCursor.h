// The deepest visible window under the mouse pointer and where it lies.
#pragma once

#include <QList>
#include <QRect>
#include <cstdint>

namespace tavrisk {

struct WindowUnderCursor {
    std::uintptr_t window = 0;  // native handle, 0 when none
    QRect rect;                 // desktop coordinates
};

// Windows in `skip` (the program's own tool windows) are looked through.
WindowUnderCursor windowUnderCursor(const QList<std::uintptr_t>& skip = {});

}  // namespace tavrisk
