// The arithmetic of the region overlay: rectangles from mouse points, the
// eight resize handles, moving within the picture, and where the toolbar,
// the magnifier and the size label go.  Rectangles have inclusive corners.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <map>

namespace tavrisk {

// Handle ids; 0 means no handle.
enum RegionHandle {
    kNoHandle = 0,
    kHandleTopLeft = 1,
    kHandleTopRight = 2,
    kHandleBottomLeft = 3,
    kHandleBottomRight = 4,
    kHandleLeft = 5,
    kHandleTop = 6,
    kHandleRight = 7,
    kHandleBottom = 8,
};

using HandleSquares = std::array<QRect, 8>;  // element i is handle i + 1

// Spans both points whatever their order; equal points give 1 x 1.
QRect rectOfPoints(QPoint a, QPoint b);

// The 6 x 6 square around a handle's centre.
QRect handleSquare(QPoint centre);
HandleSquares handleSquares(const QRect& selection);

// The first handle whose square holds the point, tried corner-first around
// the rectangle (1, 6, 2, 7, 4, 8, 3, 5); kNoHandle when none does.
int hitHandle(const HandleSquares& squares, QPoint point);

// The rectangle after dragging `handle` to `mouse`; dragging past the
// opposite side flips it rather than giving a negative size.
QRect resizeByHandle(const QRect& rect, int handle, QPoint mouse);

// `rect` shifted by `delta`, held inside the picture: never past its left or
// top edge, right and bottom at most the picture's width and height.  Each
// axis is held on its own, so a move against one edge keeps the other part.
QRect moveClamped(const QRect& rect, QPoint delta, QSize picture);

// The toolbar's top-left: right edges aligned; below the selection when it
// fits above `screenBottom` (the foot of the selection's monitor), else
// above it, or inside its top when there is no room above either.
QPoint toolbarPosition(const QRect& selection, QSize toolbar, int screenBottom);

// The magnifier's top-left beside the cursor, flipped left or up near the
// right or bottom edge of the overlay.
QPoint magnifierPosition(QPoint cursor, QSize magnifier, QSize overlay);
// Whether the 30 x 22 block around the cursor lies wholly in the picture.
bool magnifierHasZoom(QPoint cursor, QSize overlay);
// The picture block the magnifier enlarges.
QRect magnifierSource(QPoint cursor);

struct LabelPlacement {
    QPoint topLeft;
    bool raise = false;  // inside the selection's top, so it must sit above the picture
};
// The size label just above the selection's top-left corner, or inside it
// when that would leave the screen.
LabelPlacement sizeLabelPosition(QPoint selectionTopLeft, int labelHeight);

// Halves truncated: a 10 x 10 rectangle at the origin has its centre at (5, 5).
QPoint rectCentre(const QRect& rect);

struct ScreenAreas {
    int screenCount = 0;
    QSize desktop;
    std::map<int, QRect> screenRects;     // 0 is the primary screen
    std::map<int, QRect> availableRects;  // 0 is the primary screen
};

// The selection window detection offers for a window's rectangle: clipped at
// the desktop's origin; a hit as large as the whole desktop (within 2
// pixels) stands for the bare desktop and gives the available area of the
// screen under the cursor instead.
QRect detectedSelection(const QRect& windowRect, QPoint cursor, const ScreenAreas& screens);

}  // namespace tavrisk
