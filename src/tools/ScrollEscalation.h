// What automatic scrolling does at each step and at each check that saw the
// picture unchanged: it tries gentler ways first (messages to the window,
// then keystrokes, then the mouse wheel) and gives up once the wheel, too,
// has moved nothing for a while.  Pure functions, so the whole escalation is
// readable and testable as one table.
#pragma once

#include <QPoint>
#include <QRect>

namespace tavrisk {

// How the target window is being pushed downwards.
enum class ScrollPhase { Messages = 0, Keystrokes = 1, Wheel = 2 };

// One push the input layer carries out.
enum class ScrollPush {
    None,
    LineDownMessage,   // synthetic Down sent to the target window
    PageDownMessage,   // synthetic Page Down sent to the target window
    LineDownKey,       // Down typed into the focused window
    PageDownKey,       // Page Down typed into the focused window
    WheelNotchDown,    // one wheel notch down under the cursor
};

// The push of every step timer tick in a phase.
ScrollPush stepPush(ScrollPhase phase);

// What a check that saw no change does.
struct UnchangedCheck {
    ScrollPush push = ScrollPush::None;
    bool centreCursor = false;  // put the cursor back on the scrolled area first
    ScrollPhase phase = ScrollPhase::Messages;
    int counter = 0;
    bool bottomFound = false;  // stop scrolling, and any recording with it
};

UnchangedCheck decideUnchangedCheck(ScrollPhase phase, int counter);

// Where the cursor goes: the centre of an inclusive rectangle, halves
// truncated toward zero.
QPoint scrollCentre(const QRect& rect);

// The part of the scrolled area whose picture is compared: two pixels
// trimmed on every side, so a focus frame or a border does not count.
QRect scrollInterior(const QRect& rect);

}  // namespace tavrisk
