/*
 * Works out, as plain data, how to make the leftmost display primary and move the others into
 * non-negative coordinates. The layout overload then logs that plan and hands it to the
 * DisplayLayout, so the pure overload can be checked without touching any display.
 */
#include "tools/PrimaryScreenReset.h"

#include "base/RunLog.h"

#include <algorithm>
#include <cstdlib>

namespace tavrisk {
namespace {

// A running minimum that starts at 0 with a strict comparison: only a
// negative x qualifies, and the first of equal ones wins.
int leftmostIndex(const std::vector<AttachedDisplay>& displays) {
    // Stays -1 when no positioned display has x below 0, which the caller reads as no new primary.
    int chosen = -1;
    int minX = 0;
    for (const AttachedDisplay& d : displays) {
        if (d.position && d.position->x() < minX) {
            minX = d.position->x();
            chosen = d.index;
        }
    }
    return chosen;
}

}  // namespace

PrimaryScreenChanges resetPrimaryScreen(const std::vector<AttachedDisplay>& displays) {
    PrimaryScreenChanges changes;
    for (const AttachedDisplay& d : displays)
        if (d.position)
            changes.positions[d.index] = *d.position;

    changes.newPrimary = leftmostIndex(displays);
    if (changes.newPrimary >= 0) {
        const QPoint origin = changes.positions[changes.newPrimary];
        for (auto& [index, p] : changes.positions) {
            // Example: primary at (0, 0) and display 1 at (-1920, -200) make display 1 (0, 0) and
            // the old primary (1920, 200). A display above the new primary gets y 0.
            p = index == changes.newPrimary ? QPoint(0, 0)
                                            : QPoint(p.x() - origin.x(), std::max(p.y() - origin.y(), 0));
        }
    }

    for (auto& [index, p] : changes.positions) {
        if (p.x() >= 0 && p.y() >= 0)
            continue;
        // With no new primary, a display at (1920, -300) is logged as a correction and moved to
        // (1920, 0).
        const QPoint folded(std::abs(p.x()), std::max(p.y(), 0));
        changes.corrections.push_back({index, p, folded});
        p = folded;
    }
    return changes;
}

bool resetPrimaryScreen(DisplayLayout& layout) {
    const PrimaryScreenChanges changes = resetPrimaryScreen(layout.attachedDisplays());
    if (changes.newPrimary >= 0)
        logLine(kInfo, "设置屏幕#", changes.newPrimary + 1, "为主屏幕");
    for (const DisplayCorrection& c : changes.corrections)
        logLine(kInfo, "调整屏幕#", c.index + 1, "位置, 原始x: ", c.from.x(), ", y: ", c.from.y());
    if (!changes.changesAnything())
        return true;
    return layout.apply(changes.newPrimary, changes.positions);
}

}  // namespace tavrisk
