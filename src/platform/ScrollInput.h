// Pushing another program's window downwards, as automatic scrolling does:
// bringing it to the front, sending it key events, typing keys, turning the
// mouse wheel and putting the cursor somewhere.  Every call fails silently:
// a window that went away or ignores what it is sent simply does not move,
// which the caller notices by looking at the screen.
#pragma once

#include "platform/WindowUnderCursor.h"

#include <QByteArray>
#include <QPoint>

#include <memory>

namespace tavrisk {

enum class ScrollKey { Down, PageDown };

class ScrollInput {
public:
    virtual ~ScrollInput() = default;

    // Asks for the window (or the top-level window holding it) to become the
    // active one, so that typed keys reach it.
    virtual void bringToFront(NativeWindow window) = 0;
    // A key press and release delivered to the window itself, as a message
    // would be, whatever has the keyboard focus.
    virtual void sendKey(NativeWindow window, ScrollKey key) = 0;
    // A key pressed and released as if typed: it goes to the focused window.
    virtual void typeKey(ScrollKey key) = 0;
    // One wheel notch downwards, acting on whatever lies under the cursor.
    virtual void wheelDown() = 0;
    // Desktop coordinates.
    virtual void moveCursor(const QPoint& position) = 0;
};

// nullptr when the display (empty: the default one) cannot be reached.
std::unique_ptr<ScrollInput> openScrollInput(const QByteArray& displayName = QByteArray());

}  // namespace tavrisk
