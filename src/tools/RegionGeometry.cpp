/*
 * Pure geometry for the region overlay on inclusive QRect corners. handleSquares builds the
 * handles in enum order and hitHandle tests them; resizeByHandle and moveClamped give the next
 * selection during drags. The placement helpers position the toolbar, magnifier and size label,
 * and detectedSelection turns a window's rectangle into a selection.
 */
#include "tools/RegionGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace tavrisk {

QRect rectOfPoints(QPoint a, QPoint b) {
    const int left = std::min(a.x(), b.x());
    const int top = std::min(a.y(), b.y());
    // Example: (10, 5) and (4, 9) give left 4, top 5, right 10, bottom 9, a 7 x 5 rectangle.
    return QRect(QPoint(left, top),
                 QPoint(left + std::abs(a.x() - b.x()), top + std::abs(a.y() - b.y())));
}

QRect handleSquare(QPoint centre) {
    // The inclusive corners run from centre - 3 to centre + 2, so the centre is the fourth pixel
    // of each side.
    return QRect(centre - QPoint(3, 3), centre + QPoint(2, 2));
}

HandleSquares handleSquares(const QRect& s) {
    const int mx = (s.left() + s.right()) / 2;
    const int my = (s.top() + s.bottom()) / 2;
    // Listed in enum order, so element i is handle i + 1, as hitHandle's indexing needs.
    return {handleSquare({s.left(), s.top()}),    handleSquare({s.right(), s.top()}),
            handleSquare({s.left(), s.bottom()}), handleSquare({s.right(), s.bottom()}),
            handleSquare({s.left(), my}),         handleSquare({mx, s.top()}),
            handleSquare({s.right(), my}),        handleSquare({mx, s.bottom()})};
}

int hitHandle(const HandleSquares& squares, QPoint point) {
    static const int order[] = {kHandleTopLeft,     kHandleTop,    kHandleTopRight,
                                kHandleRight,       kHandleBottomRight, kHandleBottom,
                                kHandleBottomLeft,  kHandleLeft};
    // The squares of a small selection overlap, and this order decides which handle wins.
    for (int handle : order)
        if (squares[size_t(handle - 1)].contains(point))
            return handle;
    return kNoHandle;
}

QRect resizeByHandle(const QRect& r, int handle, QPoint m) {
    switch (handle) {
    // Each case keeps the corner or side opposite the handle fixed; edge handles keep the other
    // axis. Example: (10, 10)-(50, 30) with its top-left dragged to (60, 40) gives (50, 30)-(60,
    // 40).
    case kHandleTopLeft: return rectOfPoints(r.bottomRight(), m);
    case kHandleTopRight: return rectOfPoints({r.left(), m.y()}, {m.x(), r.bottom()});
    case kHandleBottomLeft: return rectOfPoints({m.x(), r.top()}, {r.right(), m.y()});
    case kHandleBottomRight: return rectOfPoints(r.topLeft(), m);
    case kHandleLeft: return rectOfPoints({m.x(), r.top()}, r.bottomRight());
    case kHandleTop: return rectOfPoints({r.left(), m.y()}, r.bottomRight());
    case kHandleRight: return rectOfPoints(r.topLeft(), {m.x(), r.bottom()});
    case kHandleBottom: return rectOfPoints(r.topLeft(), {r.right(), m.y()});
    default: return r;
    }
}

QRect moveClamped(const QRect& r, QPoint delta, QSize picture) {
    int dx = delta.x();
    int dy = delta.y();
    // Example: left 5 moved by -10 gets dx -5 and lands on 0.
    if (r.left() + dx < 0)
        dx = -r.left();
    if (r.top() + dy < 0)
        dy = -r.top();
    if (r.right() + dx > picture.width())
        dx = picture.width() - r.right();
    if (r.bottom() + dy > picture.height())
        dy = picture.height() - r.bottom();
    return r.translated(dx, dy);
}

QPoint toolbarPosition(const QRect& s, QSize toolbar, int screenBottom) {
    const int x = std::max(0, s.right() - toolbar.width() + 1);
    if (s.bottom() + toolbar.height() + 1 < screenBottom)
        return {x, s.bottom() + 4};
    if (s.top() < toolbar.height())
        return {x, s.top()};
    return {x, s.top() - toolbar.height() - 3};
}

QPoint magnifierPosition(QPoint c, QSize m, QSize overlay) {
    const int x = c.x() + m.width() + 4 > overlay.width() ? c.x() - m.width() - 4 : c.x() + 4;
    // Example: overlay 1920 wide, magnifier 122, cursor x 1800: 1800 + 126 passes 1920, so x =
    // 1800 - 126 = 1674.
    const int y = c.y() + m.height() + 26 > overlay.height() ? c.y() - m.height() - 26 : c.y() + 26;
    return {x, y};
}

bool magnifierHasZoom(QPoint c, QSize overlay) {
    // The block spans c - (15, 11) to c + (14, 10), and these bounds keep it inside the picture.
    return c.x() >= 16 && c.x() + 15 < overlay.width() && c.y() >= 12 && c.y() + 11 < overlay.height();
}

QRect magnifierSource(QPoint c) {
    return QRect(c - QPoint(15, 11), c + QPoint(14, 10));
}

LabelPlacement sizeLabelPosition(QPoint topLeft, int labelHeight) {
    const int y0 = std::max(topLeft.y(), 0);
    LabelPlacement placement;
    int y = y0 - labelHeight - 1;
    // Example: label height 25, top 10: y = 10 - 26 = -16, so the label goes inside at y 10 and
    // must be raised.
    if (y < 0) {
        placement.raise = true;
        y = y0;
    }
    placement.topLeft = QPoint(std::max(topLeft.x(), 0), y);
    return placement;
}

QPoint rectCentre(const QRect& r) {
    return {(r.right() - r.left() + 1) / 2 + r.left(), (r.bottom() - r.top() + 1) / 2 + r.top()};
}

namespace {

int screenUnder(QPoint cursor, const ScreenAreas& screens) {
    // With one screen, or a cursor on no listed screen, the primary screen 0 is used.
    if (screens.screenCount <= 1)
        return 0;
    for (int i = 0; i < screens.screenCount; ++i) {
        const auto found = screens.screenRects.find(i);
        if (found != screens.screenRects.end() && found->second.contains(cursor))
            return i;
    }
    return 0;
}

}  // namespace

QRect detectedSelection(const QRect& windowRect, QPoint cursor, const ScreenAreas& screens) {
    const int x = std::max(windowRect.left(), 0);
    const int y = std::max(windowRect.top(), 0);
    // Clipping moves only the left and top; right and bottom stay, so the size shrinks.
    const int width = windowRect.right() - x + 1;
    const int height = windowRect.bottom() - y + 1;
    // Example: window (-1, 0)-(1920, 1079) on a 1920 x 1080 desktop clips to 1921 x 1080, within
    // 2. The available area of the screen under the cursor is returned, or a null rectangle when
    // that screen has no entry.
    if (std::abs(screens.desktop.width() - width) <= 2 &&
        std::abs(screens.desktop.height() - height) <= 2) {
        const auto available = screens.availableRects.find(screenUnder(cursor, screens));
        return available != screens.availableRects.end() ? available->second : QRect();
    }
    return QRect(x, y, width, height);
}

}  // namespace tavrisk
