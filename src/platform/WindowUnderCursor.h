// The window under the mouse pointer, as the user sees it: the topmost
// visible window at the pointer, followed down into its children to the
// deepest one that still holds the pointer.  The program's own tool windows
// (an overlay covering the desktop, for one) are looked through.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

namespace tavrisk {

using NativeWindow = unsigned long;  // the system's window id (WId)

struct WindowHit {
    NativeWindow window = 0;
    // Outer rectangle in desktop coordinates, inclusive corners.  With no
    // window at the pointer, the hit is the desktop itself.
    QRect rect;
    QPoint pointer;  // the pointer position the search used
};

// Keeps its connection to the display between searches, for callers that
// ask at every mouse move.
class WindowFinder {
public:
    virtual ~WindowFinder() = default;
    // Windows in `skip`, and whatever frames the window manager put around
    // them, are treated as if they were not there.  None when the pointer is
    // not on this display's screen or the display is gone.
    virtual std::optional<WindowHit> find(const std::vector<NativeWindow>& skip) = 0;
};

// nullptr when the display (empty: the default one) cannot be reached.
std::unique_ptr<WindowFinder> openWindowFinder(const QByteArray& displayName = QByteArray());

// One search on a connection of its own.
std::optional<WindowHit> windowUnderCursor(const std::vector<NativeWindow>& skip,
                                           const QByteArray& displayName = QByteArray());

}  // namespace tavrisk
