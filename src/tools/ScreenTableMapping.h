// Between the toolkit's logical coordinates, in which windows are placed and
// drawn, and the display's device pixels, in which the screen table and every
// capture rectangle are kept.  The toolkit keeps each screen's top-left
// corner where the display has it and scales only what lies inside a screen
// by that screen's device pixel ratio (QT_SCALE_FACTOR, or the screen's own
// scale where the toolkit scales per screen).
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace tavrisk {

// Capture pixels per logical pixel of the screen: on X11 the capture counts
// the root window's pixels, the screen's device pixels; a Wayland screen
// cast counts in the compositor's coordinates, which are the toolkit's own.
double capturePixelRatio(const QScreen* screen);

struct ScaledScreen {
    QRect logical;  // the toolkit's geometry of the screen
    double ratio = 1.0;
    // Where logical and device coordinates meet: the screen's own top-left,
    // or the primary screen's for a screen the toolkit does not know.
    std::optional<QPoint> origin;
    QPoint mappingOrigin() const { return origin ? *origin : logical.topLeft(); }
    QRect device() const;
};

class DesktopMapping {
public:
    DesktopMapping() = default;
    explicit DesktopMapping(std::vector<ScaledScreen> screens) : screens_(std::move(screens)) {}
    // The screens of the running QGuiApplication, in its order, and then
    // each of `deviceScreens` (device pixels, e.g. the screen table's) that
    // the toolkit has not heard of, at the primary screen's ratio.
    static DesktopMapping ofApplication(const std::vector<QRect>& deviceScreens = {});

    const std::vector<ScaledScreen>& screens() const { return screens_; }
    // By the screen that holds the point (the first screen for a point on
    // none); unchanged without screens.
    QPoint toDevice(QPoint logical) const;
    QPoint toLogical(QPoint device) const;
    // By the screen that holds the top-left corner; the size is scaled by
    // its ratio, rounded so that the logical rectangle covers the device one.
    QRect toLogical(const QRect& device) const;

private:
    const ScaledScreen* holdingLogical(QPoint p) const;
    const ScaledScreen* holdingDevice(QPoint p) const;

    std::vector<ScaledScreen> screens_;
};

// Where one top-level window must go, in logical coordinates, to cover the
// device rectangle `area`, and the screen (index into the mapping's screens)
// whose scale it then takes.  The toolkit maps a window's logical geometry
// through the screen that holds its centre (else the one that holds its
// top-left, else the screen it was on), so the screen is chosen such that
// this rule picks it again.  None without screens.
struct WindowCover {
    int screen = 0;
    QRect logical;
    double ratio = 1.0;
};
std::optional<WindowCover> coverWindow(const DesktopMapping& mapping, const QRect& area);

// A window laid over a device rectangle: its local logical point p is the
// device point origin + p * ratio.
struct WindowPixels {
    QPoint origin;
    double ratio = 1.0;

    QPoint toDevice(QPoint local) const;
    QPoint toLocal(QPoint device) const;
    // Inclusive corners; a local rectangle covers whole device pixels.
    QRect toDevice(const QRect& local) const;
    // The smallest local rectangle that holds the device rectangle.
    QRect toLocal(const QRect& device) const;
};

// Places the top-level `window` (created if need be) over the device
// rectangle `area`, as the toolkit maps logical geometry to the display.
WindowPixels placeOverDesktop(QWidget* window, const QRect& area);

}  // namespace tavrisk
