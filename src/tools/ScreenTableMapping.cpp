/*
 * Converts between the toolkit's logical coordinates and the desktop's device pixels.
 * DesktopMapping holds a ScaledScreen for each toolkit screen, plus any unreported device screen
 * mapped through the primary's ratio. Points are scaled about their screen's mapping origin,
 * rounding toward device pixels and flooring toward logical ones. coverWindow picks the screen
 * whose logical cover of a device area maps back through that same screen, and placeOverDesktop
 * places a widget by it.
 */
#include "tools/ScreenTableMapping.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tavrisk {
namespace {

int floorDiv(int value, double ratio) { return int(std::floor(value / ratio)); }
int ceilDiv(int value, double ratio) { return int(std::ceil(value / ratio)); }
// lround rounds halves away from zero: 3 times 1.5 gives 5.
int times(int value, double ratio) { return int(std::lround(value * ratio)); }

// The screen the toolkit maps a top-level window's geometry through when the
// window was on `current`.
int toolkitScreenFor(const std::vector<ScaledScreen>& screens, const QRect& geometry, int current) {
    const QPoint centre = geometry.center();
    // The window stays on its screen while that screen holds its centre. Otherwise the first
    // screen holding the centre wins, then the last screen holding the top-left, then the current
    // screen.
    if (screens[size_t(current)].logical.contains(centre))
        return current;
    int fallback = current;
    for (size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].logical.contains(geometry.topLeft()))
            fallback = int(i);
        if (screens[i].logical.contains(centre))
            return int(i);
    }
    return fallback;
}

QRect coverThrough(const ScaledScreen& screen, const QRect& area) {
    const QPoint o = screen.mappingOrigin();
    // Flooring the corner and ceiling the size gives a logical rectangle covering the area.
    // Example with origin 0 and ratio 2: area x 101, width 301 gives x 50, width 151.
    const QPoint topLeft(o.x() + floorDiv(area.x() - o.x(), screen.ratio),
                         o.y() + floorDiv(area.y() - o.y(), screen.ratio));
    return QRect(topLeft, QSize(ceilDiv(area.width(), screen.ratio), ceilDiv(area.height(), screen.ratio)));
}

}  // namespace

QRect ScaledScreen::device() const {
    const QPoint o = mappingOrigin();
    const QPoint topLeft = o + QPoint(times(logical.x() - o.x(), ratio), times(logical.y() - o.y(), ratio));
    return QRect(topLeft, QSize(times(logical.width(), ratio), times(logical.height(), ratio)));
}

double capturePixelRatio(const QScreen* screen) {
    // Only under xcb is the screen's own device pixel ratio used; other platforms and a null
    // screen give 1.
    if (!screen || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 1.0;
    return screen->devicePixelRatio();
}

DesktopMapping DesktopMapping::ofApplication(const std::vector<QRect>& deviceScreens) {
    std::vector<ScaledScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), capturePixelRatio(screen)});
    // A window on a screen the toolkit does not know is mapped through the
    // screen it was on, the primary one.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = capturePixelRatio(primary);
    const QPoint o = primary ? primary->geometry().topLeft() : QPoint();
    const size_t known = screens.size();
    for (const QRect& device : deviceScreens) {
        const bool heardOf = std::any_of(screens.begin(), screens.begin() + long(known),
                                         [&](const ScaledScreen& s) { return s.device() == device; });
        if (heardOf)
            continue;
        // Unreported screens get a logical rectangle as coverThrough would give it, through the
        // primary's ratio, with the primary's corner as their mapping origin.
        const QPoint topLeft(o.x() + floorDiv(device.x() - o.x(), ratio), o.y() + floorDiv(device.y() - o.y(), ratio));
        screens.push_back({QRect(topLeft, QSize(ceilDiv(device.width(), ratio), ceilDiv(device.height(), ratio))),
                           ratio, o});
    }
    return DesktopMapping(std::move(screens));
}

const ScaledScreen* DesktopMapping::holdingLogical(QPoint p) const {
    for (const ScaledScreen& s : screens_)
        if (s.logical.contains(p))
            return &s;
    // A point on no screen uses the first screen. The result is null only with no screens, and
    // then callers return the point unchanged.
    return screens_.empty() ? nullptr : &screens_.front();
}

const ScaledScreen* DesktopMapping::holdingDevice(QPoint p) const {
    for (const ScaledScreen& s : screens_)
        if (s.device().contains(p))
            return &s;
    return screens_.empty() ? nullptr : &screens_.front();
}

QPoint DesktopMapping::toDevice(QPoint p) const {
    const ScaledScreen* s = holdingLogical(p);
    if (!s)
        return p;
    const QPoint o = s->mappingOrigin();
    return o + QPoint(times(p.x() - o.x(), s->ratio), times(p.y() - o.y(), s->ratio));
}

QPoint DesktopMapping::toLogical(QPoint p) const {
    const ScaledScreen* s = holdingDevice(p);
    if (!s)
        return p;
    const QPoint o = s->mappingOrigin();
    return o + QPoint(floorDiv(p.x() - o.x(), s->ratio), floorDiv(p.y() - o.y(), s->ratio));
}

QRect DesktopMapping::toLogical(const QRect& device) const {
    const ScaledScreen* s = holdingDevice(device.topLeft());
    if (!s)
        return device;
    // toLocal gives coordinates relative to the mapping origin; translating adds that origin back.
    return WindowPixels{s->mappingOrigin(), s->ratio}.toLocal(device).translated(s->mappingOrigin());
}

std::optional<WindowCover> coverWindow(const DesktopMapping& mapping, const QRect& area) {
    const std::vector<ScaledScreen>& screens = mapping.screens();
    if (screens.empty())
        return std::nullopt;
    // The screen that holds the area's corner first: it needs no shift.
    std::vector<int> order;
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].device().contains(area.topLeft()))
            order.push_back(int(i));
    for (size_t i = 0; i < screens.size(); ++i)
        if (!screens[i].device().contains(area.topLeft()))
            order.push_back(int(i));
    for (int candidate : order) {
        const QRect logical = coverThrough(screens[size_t(candidate)], area);
        // A cover is accepted only when the toolkit would map that geometry back through the same
        // screen, so the returned ratio is the one its geometry goes through.
        if (toolkitScreenFor(screens, logical, candidate) == candidate)
            return WindowCover{candidate, logical, screens[size_t(candidate)].ratio};
    }
    // When no candidate agrees, the first in order is used anyway.
    const int first = order.front();
    return WindowCover{first, coverThrough(screens[size_t(first)], area), screens[size_t(first)].ratio};
}

QPoint WindowPixels::toDevice(QPoint local) const {
    return origin + QPoint(times(local.x(), ratio), times(local.y(), ratio));
}

QPoint WindowPixels::toLocal(QPoint device) const {
    const QPoint d = device - origin;
    return QPoint(floorDiv(d.x(), ratio), floorDiv(d.y(), ratio));
}

QRect WindowPixels::toDevice(const QRect& local) const {
    const QPoint topLeft = toDevice(local.topLeft());
    // Converting the past-end corner keeps neighbouring rectangles edge to edge. Example with
    // ratio 1.5: (0, 0)-(9, 9) becomes (0, 0)-(14, 14).
    const QPoint pastEnd = toDevice(local.bottomRight() + QPoint(1, 1));
    return QRect(topLeft, pastEnd - QPoint(1, 1));
}

QRect WindowPixels::toLocal(const QRect& device) const {
    const QPoint topLeft = toLocal(device.topLeft());
    const QPoint d = device.bottomRight() + QPoint(1, 1) - origin;
    // Ceiling the past-end corner makes the result cover the whole device rectangle. Example with
    // ratio 2 and origin 0: (3, 3)-(6, 6) becomes (1, 1)-(3, 3).
    return QRect(topLeft, QPoint(ceilDiv(d.x(), ratio) - 1, ceilDiv(d.y(), ratio) - 1));
}

WindowPixels placeOverDesktop(QWidget* window, const QRect& area) {
    const std::optional<WindowCover> cover = coverWindow(DesktopMapping::ofApplication(), area);
    if (!cover) {
        // With no screens at all, the widget takes the device area unscaled.
        window->setFixedSize(area.size());
        window->move(area.topLeft());
        return {area.topLeft(), 1.0};
    }
    window->winId();  // the native window, whose screen can then be set
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The screen is set before the size and position, so the toolkit maps them through the cover's
    // screen. Entries beyond the toolkit's own screens have no QScreen and skip this.
    if (window->windowHandle() && cover->screen < screens.size())
        window->windowHandle()->setScreen(screens.at(cover->screen));
    window->setFixedSize(cover->logical.size());
    window->move(cover->logical.topLeft());
    // The origin is in device pixels, so widget-local point p maps to the area's top-left plus p
    // times the cover's ratio.
    return {area.topLeft(), cover->ratio};
}

}  // namespace tavrisk
