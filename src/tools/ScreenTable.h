// The screen table: every screen's rectangle and available area, the task
// bar's edge on the primary screen and the desktop's size, in device pixels
// of the desktop (the display's root window), which is what every capture
// rectangle is made of.  Windows are placed and drawn in the toolkit's
// logical coordinates instead: ScreenTableMapping.h converts.
#pragma once

#include <QRect>
#include <map>
#include <vector>

namespace tavrisk {

enum TaskbarEdge { kTaskbarTop = 0, kTaskbarBottom = 1, kTaskbarLeft = 2, kTaskbarRight = 3 };

struct ScreenTable {
    int screenCount = 0;
    int desktopWidth = 0;
    int desktopHeight = 0;
    QRect primaryRect;
    QRect primaryAvailableRect;
    std::map<int, QRect> screenRects;     // entry 0 is the primary screen
    std::map<int, QRect> availableRects;  // entry 0 is the primary screen
    int taskbarEdge = kTaskbarBottom;     // kept when the available area shows no task bar
    bool sameSizeScreens = true;          // once cleared, stays cleared
    // A screen lies at a negative desktop coordinate, which the capture
    // rectangles cannot reach: the layout the primary-screen reset repairs,
    // during which only the primary screen can be recorded.  X11 desktop
    // coordinates never go negative, wherever the primary screen is.
    bool screenAtNegativePosition = false;
};

// One screen as the windowing system reports it.
struct ScreenGeometry {
    QRect geometry;
    QRect availableGeometry;
    bool primary = false;
};

// Rebuilds the table from the screens, in the system's order, and writes the
// table's log lines.  The primary screen becomes entry 0 and the others
// follow in their order; taskbarEdge and sameSizeScreens carry over from
// the previous contents as described above.
void refreshScreens(ScreenTable& table, const std::vector<ScreenGeometry>& screens);

// The same from desktopScreens().
void refreshScreens(ScreenTable& table);

// The desktop's screens in device pixels: on an X display as its RandR
// layout tells (complete from the start, whatever the toolkit has heard of
// yet), elsewhere the toolkit's screens scaled by their pixel ratios.
std::vector<ScreenGeometry> desktopScreens();

// The screens of the running QGuiApplication in its logical coordinates,
// for placing windows.
std::vector<ScreenGeometry> applicationScreens();

}  // namespace tavrisk
