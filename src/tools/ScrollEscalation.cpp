/*
 * Escalates scrolling as a pure table. Each phase has one push per step, and unchanged checks
 * count up within a phase until the phase moves on. Tracing from 0: Messages page-down at 0 and 1,
 * then Keystrokes at 2 with counter 1. Keystrokes page-down at 1, then Wheel at 2. Wheel counts 1
 * to 4, and the fifth unchanged check finds the bottom.
 */
#include "tools/ScrollEscalation.h"

namespace tavrisk {

ScrollPush stepPush(ScrollPhase phase) {
    switch (phase) {
    case ScrollPhase::Messages:
        return ScrollPush::LineDownMessage;
    case ScrollPhase::Keystrokes:
        return ScrollPush::LineDownKey;
    case ScrollPhase::Wheel:
        return ScrollPush::WheelNotchDown;
    }
    return ScrollPush::None;
}

UnchangedCheck decideUnchangedCheck(ScrollPhase phase, int counter) {
    UnchangedCheck d;
    d.phase = phase;
    switch (phase) {
    case ScrollPhase::Messages:
        if (counter <= 1) {
            d.push = ScrollPush::PageDownMessage;
            d.counter = counter + 1;
        } else {
            d.phase = ScrollPhase::Keystrokes;
            d.counter = 1;
        }
        break;
    case ScrollPhase::Keystrokes:
        if (counter <= 1) {
            d.push = ScrollPush::PageDownKey;
            d.counter = counter + 1;
        } else {
            // The wheel acts where the cursor is; the user may have moved it.
            d.centreCursor = true;
            d.phase = ScrollPhase::Wheel;
            d.counter = 1;
        }
        break;
    case ScrollPhase::Wheel:
        if (counter <= 3) {
            // There is no extra push: the step timer already sends a wheel notch every tick.
            d.counter = counter + 1;
        } else {
            d.bottomFound = true;
            // The phase stays Wheel here; only stop() goes back to Messages.
            d.counter = 1;
        }
        break;
    }
    return d;
}

QPoint scrollCentre(const QRect& rect) {
    // Example: left 10, right 19 gives (10)/2 + 10 = 15.
    return {(rect.right() - rect.left() + 1) / 2 + rect.left(), (rect.bottom() - rect.top() + 1) / 2 + rect.top()};
}

QRect scrollInterior(const QRect& rect) {
    // Width right-left-3 is the inclusive width less 4. For example, left 0 and right 99 give x 2
    // to 97, 96 wide.
    return {rect.left() + 2, rect.top() + 2, rect.right() - rect.left() - 3, rect.bottom() - rect.top() - 3};
}

}  // namespace tavrisk
