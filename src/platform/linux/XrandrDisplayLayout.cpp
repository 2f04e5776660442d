// Display layout through XRandR: outputs with a CRTC are the attached
// displays, the CRTC's position is the display's place on the root window.
#include "platform/DisplayLayout.h"

#include "platform/linux/XDisplayConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace tavrisk {
namespace {

// Deleters that hand each XRandR reply back to Xlib, so that every early return below frees what
// it read.
struct ResourcesFree {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputInfoFree {
    void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcInfoFree {
    void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using ResourcesPtr = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputInfoPtr = std::unique_ptr<XRROutputInfo, OutputInfoFree>;
using CrtcInfoPtr = std::unique_ptr<XRRCrtcInfo, CrtcInfoFree>;

// Nobody else may change the screen while it is rearranged.
class ServerGrab {
public:
    // The destructor's XSync waits until the server has read every request sent under the grab, so
    // errors from those requests have reached the error trap before apply reads it.
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ~ServerGrab() {
        XUngrabServer(display_);
        XSync(display_, False);
    }

private:
    Display* display_;
};

// The index is the output's place in the resources' output list; it is the key of the positions
// map and what primaryIndex counts in.
struct ActiveDisplay {
    int index;
    RROutput output;
    RRCrtc crtc;
    CrtcInfoPtr info;  // null when the CRTC cannot be read
};

class XrandrDisplayLayout : public DisplayLayout {
public:
    explicit XrandrDisplayLayout(DisplayPtr display)
        : display_(std::move(display)), root_(DefaultRootWindow(display_.get())) {}

    // Positions are relative to the primary display's corner. For example, with the primary CRTC
    // at (1920,0) and another at (0,0), the other is reported at (-1920,0). A display whose CRTC
    // could not be read keeps the default position.
    std::vector<AttachedDisplay> attachedDisplays() override {
        const ResourcesPtr resources = readResources();
        if (!resources)
            return {};
        std::vector<ActiveDisplay> active = activeDisplays(*resources);
        const QPoint origin = primaryOrigin(active);
        std::vector<AttachedDisplay> result;
        for (const ActiveDisplay& d : active) {
            AttachedDisplay shown;
            shown.index = d.index;
            shown.name = outputName(*resources, d.output);
            if (d.info)
                shown.position = QPoint(d.info->x, d.info->y) - origin;
            result.push_back(shown);
        }
        return result;
    }

    // The trap is set before the server grab so that it spans the whole rearrangement. A return
    // inside the block still ungrabs through the grab's destructor. primaryIndex counts in the
    // resources' output list, not in the active list, and an index out of range leaves the primary
    // as it is.
    bool apply(int primaryIndex, const std::map<int, QPoint>& positions) override {
        Display* dpy = display_.get();
        XErrorTrap trap(dpy);
        bool done = true;
        {
            ServerGrab grab(dpy);
            const ResourcesPtr resources = readResources();
            if (!resources)
                return false;
            std::vector<ActiveDisplay> active = activeDisplays(*resources);
            done = placeDisplays(*resources, active, positions);
            if (done && primaryIndex >= 0 && primaryIndex < resources->noutput)
                XRRSetOutputPrimary(dpy, root_, resources->outputs[primaryIndex]);
        }
        // A refused change shows only as an error once the server has read it.
        return done && trap.takeError() == Success;
    }

private:
    ResourcesPtr readResources() {
        return ResourcesPtr(XRRGetScreenResourcesCurrent(display_.get(), root_));
    }

    // Only outputs that are connected and have a CRTC count. Their CRTC info may still be null
    // when the read fails.
    std::vector<ActiveDisplay> activeDisplays(XRRScreenResources& resources) {
        std::vector<ActiveDisplay> active;
        for (int i = 0; i < resources.noutput; ++i) {
            const OutputInfoPtr output(XRRGetOutputInfo(display_.get(), &resources, resources.outputs[i]));
            if (!output || output->connection != RR_Connected || output->crtc == None)
                continue;
            CrtcInfoPtr crtc(XRRGetCrtcInfo(display_.get(), &resources, output->crtc));
            active.push_back({i, resources.outputs[i], output->crtc, std::move(crtc)});
        }
        return active;
    }

    // Each call reads the output info again, one round trip per display.
    QString outputName(XRRScreenResources& resources, RROutput output) {
        const OutputInfoPtr info(XRRGetOutputInfo(display_.get(), &resources, output));
        return info ? QString::fromLocal8Bit(info->name, info->nameLen) : QString();
    }

    // The primary output's corner; without a primary output (or one that is
    // not attached) the first attached display counts as primary, as it does
    // for the toolkit's screen list.
    QPoint primaryOrigin(const std::vector<ActiveDisplay>& active) {
        const RROutput primary = XRRGetOutputPrimary(display_.get(), root_);
        for (const ActiveDisplay& d : active)
            if (d.output == primary && d.info)
                return QPoint(d.info->x, d.info->y);
        for (const ActiveDisplay& d : active)
            if (d.info)
                return QPoint(d.info->x, d.info->y);
        return QPoint();
    }

    bool placeDisplays(XRRScreenResources& resources, const std::vector<ActiveDisplay>& active,
                       const std::map<int, QPoint>& positions);

    DisplayPtr display_;
    Window root_;
};

// Finds the shift that moves the smallest x and the smallest y to zero, each axis on its own. For
// example, {(-1920,0), (0,-200)} gives (1920,200). An empty map gives (0,0).
QPoint layoutOffset(const std::map<int, QPoint>& positions) {
    int minX = 0, minY = 0;
    bool first = true;
    for (const auto& [index, p] : positions) {
        minX = first ? p.x() : std::min(minX, p.x());
        minY = first ? p.y() : std::min(minY, p.y());
        first = false;
    }
    return QPoint(-minX, -minY);
}

// The root window must hold every CRTC at every step: it grows first, the
// CRTCs move, and it shrinks to the new layout's bounds last.
bool XrandrDisplayLayout::placeDisplays(XRRScreenResources& resources,
                                        const std::vector<ActiveDisplay>& active,
                                        const std::map<int, QPoint>& positions) {
    Display* dpy = display_.get();
    const int screen = DefaultScreen(dpy);
    const QPoint offset = layoutOffset(positions);
    std::map<int, QPoint> target;
    int width = 0, height = 0;
    for (const ActiveDisplay& d : active) {
        if (!d.info)
            continue;
        const auto wanted = positions.find(d.index);
        // A display missing from positions keeps its current place, and the offset is not added to
        // it.
        const QPoint p = wanted != positions.end() ? wanted->second + offset : QPoint(d.info->x, d.info->y);
        target[d.index] = p;
        // The new screen size is the bounding box of all targets, measured from the origin.
        width = std::max(width, p.x() + static_cast<int>(d.info->width));
        height = std::max(height, p.y() + static_cast<int>(d.info->height));
    }
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    XRRGetScreenSizeRange(dpy, root_, &minW, &minH, &maxW, &maxH);
    // A layout larger than the server allows is refused before anything has changed.
    if (width > maxW || height > maxH)
        return false;
    width = std::max(width, minW);
    height = std::max(height, minH);

    const int oldW = DisplayWidth(dpy, screen), oldH = DisplayHeight(dpy, screen);
    const int oldMmW = DisplayWidthMM(dpy, screen), oldMmH = DisplayHeightMM(dpy, screen);
    auto setSize = [&](int w, int h) {
        // The physical size scales with the pixel size so the dots per millimetre stay the same.
        // For example, 1920 px at 508 mm grown to 3840 px gives 1016 mm. Each size is kept at
        // least 1.
        const int mmW = std::max(1, oldW > 0 ? w * oldMmW / oldW : w);
        const int mmH = std::max(1, oldH > 0 ? h * oldMmH / oldH : h);
        XRRSetScreenSize(dpy, root_, w, h, mmW, mmH);
    };
    // Growing to the larger of old and new on each axis lets the root hold both the current and
    // the target CRTC places while they move.
    const int grownW = std::max(width, oldW), grownH = std::max(height, oldH);
    if (grownW != oldW || grownH != oldH)
        setSize(grownW, grownH);
    for (const ActiveDisplay& d : active) {
        if (!d.info)
            continue;
        const QPoint p = target[d.index];
        // A CRTC already in place is not reconfigured.
        if (p == QPoint(d.info->x, d.info->y))
            continue;
        const Status status = XRRSetCrtcConfig(dpy, &resources, d.crtc, CurrentTime, p.x(), p.y(),
                                               d.info->mode, d.info->rotation, d.info->outputs,
                                               d.info->noutput);
        // A refusal returns at once. CRTCs moved before it stay moved, and the root keeps its
        // grown size.
        if (status != RRSetConfigSuccess)
            return false;
    }
    // Only after every CRTC has moved can the root shrink to the new bounds.
    if (width != grownW || height != grownH)
        setSize(width, height);
    return true;
}

struct PropertyFree {
    void operator()(unsigned char* data) const { XFree(data); }
};

// The CARDINAL values of a root window property; empty when it is not set.
std::vector<long> cardinals(Display* dpy, Window root, const char* name) {
    // Passing True means the atom is not created; None means no client has ever named the
    // property.
    const Atom property = XInternAtom(dpy, name, True);
    if (property == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length is counted in 32-bit units, so at most 1024 values are read, and any beyond that
    // are cut off.
    if (XGetWindowProperty(dpy, root, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after,
                           &raw) != Success)
        return {};
    const std::unique_ptr<unsigned char, PropertyFree> data(raw);
    if (!data || type != XA_CARDINAL || format != 32)
        return {};
    const long* values = reinterpret_cast<const long*>(data.get());  // Xlib hands 32-bit items as longs
    return std::vector<long>(values, values + count);
}

// The window manager's work area of the current desktop; the whole root
// window when no window manager sets one.
QRect workAreaOf(Display* dpy, Window root) {
    const QRect whole(0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy)));
    const std::vector<long> areas = cardinals(dpy, root, "_NET_WORKAREA");
    const std::vector<long> current = cardinals(dpy, root, "_NET_CURRENT_DESKTOP");
    // A current desktop that has no four values of its own falls back to desktop 0. For example,
    // with 8 values (two desktops) and desktop 3, the 16 values needed are not there.
    size_t desktop = current.empty() ? 0 : size_t(current.front());
    if (areas.size() < 4 * (desktop + 1))
        desktop = 0;
    // Fewer than four values describe no area, so the whole root is used.
    if (areas.size() < 4)
        return whole;
    const long* a = &areas[4 * desktop];
    return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
}

}  // namespace

// Opens its own connection on each call. Mirroring outputs share one CRTC, and the first output
// listed for that CRTC names the monitor.
std::vector<MonitorArea> readMonitors(const QByteArray& displayName) {
    const DisplayPtr display = openDisplayConnection(displayName);
    int eventBase = 0, errorBase = 0;
    if (!display || !XRRQueryExtension(display.get(), &eventBase, &errorBase))
        return {};
    Display* dpy = display.get();
    const Window root = DefaultRootWindow(dpy);
    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(dpy, root));
    if (!resources)
        return {};
    const RROutput primary = XRRGetOutputPrimary(dpy, root);
    const QRect workArea = workAreaOf(dpy, root);
    std::vector<MonitorArea> monitors;
    std::vector<RRCrtc> shown;  // outputs that mirror one picture make one monitor
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputInfoPtr output(XRRGetOutputInfo(dpy, resources.get(), resources->outputs[i]));
        // An output with a CRTC shows its part of the desktop, whatever its
        // connection state says: a driver may call an output it was told to
        // light "disconnected" until someone polls it, and the toolkit then
        // leaves it out of its screens.
        if (!output || output->crtc == None || std::find(shown.begin(), shown.end(), output->crtc) != shown.end())
            continue;
        // The CRTC is recorded even when its info cannot be read or it has no size, so that later
        // outputs on it are skipped as well.
        shown.push_back(output->crtc);
        const CrtcInfoPtr crtc(XRRGetCrtcInfo(dpy, resources.get(), output->crtc));
        if (!crtc || crtc->width == 0 || crtc->height == 0)
            continue;
        MonitorArea monitor;
        monitor.name = QString::fromLocal8Bit(output->name, output->nameLen);
        monitor.geometry = QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
        // The work area is one rectangle for the whole desktop. A monitor it does not touch falls
        // back to its full geometry.
        monitor.workArea = monitor.geometry.intersected(workArea);
        if (monitor.workArea.isEmpty())
            monitor.workArea = monitor.geometry;
        // A primary output that shares its CRTC with an earlier output is not marked here, and the
        // fallback below then applies.
        monitor.primary = resources->outputs[i] == primary;
        monitors.push_back(monitor);
    }
    const bool primaryListed =
        std::any_of(monitors.begin(), monitors.end(), [](const MonitorArea& m) { return m.primary; });
    // As in primaryOrigin, the first monitor stands in as primary when none is marked.
    if (!primaryListed && !monitors.empty())
        monitors.front().primary = true;
    return monitors;
}

// Without XRandR there is no layout. When it is present, the connection lives as long as the
// layout.
std::unique_ptr<DisplayLayout> openDisplayLayout(const QByteArray& displayName) {
    DisplayPtr display = openDisplayConnection(displayName);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase))
        return nullptr;
    return std::make_unique<XrandrDisplayLayout>(std::move(display));
}

}  // namespace tavrisk
