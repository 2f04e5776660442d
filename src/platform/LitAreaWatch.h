// Which part of an area of the screen lies on a lit monitor.  A monitor
// switched off in the middle of a layout leaves the screen its size: the
// area is still grabbed, but what the display hands over there is no longer
// what any monitor shows (black, or whatever its buffer last held).
#pragma once

#include <QByteArray>
#include <QRect>

#include <memory>

namespace tavrisk {

class LitAreaWatch {
public:
    virtual ~LitAreaWatch() = default;
    // Pixels of the area on at least one lit monitor: at the first reading
    // and now; -1 until the first reading, and for good when the display
    // cannot say (then `whyNot` tells why).
    virtual long long litPixelsAtStart() const = 0;
    virtual long long litPixels() const = 0;
    virtual const char* whyNot() const = 0;
    // The whole area lies inside the screen (true until the first reading).
    virtual bool onScreen() const = 0;
    // Less of the area is lit than when watching began while all of it is
    // still on the screen: a monitor under it went dark in the middle of the
    // layout.  (Where the screen shrank away from the area there is nothing
    // to grab at all: the grab itself says so.)  Parts that were never on a
    // monitor (the corner a smaller monitor leaves in a whole-desktop area)
    // do not count.
    bool darkened() const {
        const long long start = litPixelsAtStart();
        return start >= 0 && litPixels() >= 0 && litPixels() < start && onScreen();
    }
};

// Watches `area` (root-window pixels) of the X display (empty: the default
// one) on a thread of its own, which follows the display's monitor changes
// and waits on nothing else; it ends when the watch goes, even while the
// display does not answer.  Null, with the reason, when the display cannot
// be reached or the thread cannot start.
std::unique_ptr<LitAreaWatch> watchLitArea(const QByteArray& displayName, const QRect& area, QByteArray* whyNot);

}  // namespace tavrisk
