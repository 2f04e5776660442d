// An Xlib connection of its own to a display, for a helper that must not
// share the toolkit's (its requests and errors stay apart).
#pragma once

#include <QByteArray>

#include <X11/Xlib.h>

#include <memory>

namespace tavrisk {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Connects to the display (empty: the default one), under the lock every
// connection opening in the program takes; null when it cannot.
DisplayPtr openDisplayConnection(const QByteArray& displayName);

}  // namespace tavrisk
