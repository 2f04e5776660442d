// Making the leftmost display primary, so that no display lies left of or
// above the primary one and the desktop's coordinates start at (0, 0) with
// the whole desktop recordable.
#pragma once

#include "platform/DisplayLayout.h"

#include <QPoint>
#include <map>
#include <vector>

namespace tavrisk {

struct DisplayCorrection {
    int index = 0;
    QPoint from;  // as found after the new primary was chosen
    QPoint to;
};

struct PrimaryScreenChanges {
    // The display made primary; -1 when no display lies left of the primary.
    int newPrimary = -1;
    // Displays still left of or above the primary that are folded back.
    std::vector<DisplayCorrection> corrections;
    // Every readable display's place afterwards, relative to the primary.
    std::map<int, QPoint> positions;

    bool changesAnything() const { return newPrimary >= 0 || !corrections.empty(); }
};

// The changes for the displays as they stand (positions relative to the
// current primary).  The leftmost display with a negative x becomes primary
// (the first of equal ones); the others move with it, none above the new
// primary.  Then any display still at a negative coordinate is mirrored to
// x = |x| and clamped to y >= 0.  Displays whose mode cannot be read are
// left alone.
PrimaryScreenChanges resetPrimaryScreen(const std::vector<AttachedDisplay>& displays);

// Reads the layout, writes the reset's log lines and applies the changes at
// once.  True when there was nothing to change or the change was accepted.
bool resetPrimaryScreen(DisplayLayout& layout);

}  // namespace tavrisk
