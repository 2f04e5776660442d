// Scrolls another program's window by synthetic input, in escalating phases.
#pragma once

#include <QPoint>
#include <cstdint>

namespace tavrisk {

// phase 0: page-down keys sent to the window; 1: injected keys; 2: injected wheel.
void scrollWindow(std::uintptr_t window, int phase);
void moveCursorTo(const QPoint& desktopPoint);
void activateWindow(std::uintptr_t window);

}  // namespace tavrisk
