/*
 * Keeps one Xlib connection and a map from caller ids to override-redirect windows. Each window's
 * background pixel is its colour, so the server paints it with no drawing calls. Each change ends
 * in XSync, which returns only after the server has processed it. The destructor destroys every
 * window that was made, and the Connection closes the display last.
 */
#include "PaintedWindows.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace tavrisk::test {

struct PaintedWindows::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display)
            XCloseDisplay(display);
    }
};

PaintedWindows::PaintedWindows(const QString& display) : connection_(std::make_unique<Connection>()) {
    connection_->display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection_->display)
        throw std::runtime_error("cannot open display " + display.toStdString());
}

PaintedWindows::~PaintedWindows() {
    for (const auto& [id, window] : windows_)
        XDestroyWindow(connection_->display, window);
    XSync(connection_->display, False);
}

void PaintedWindows::show(int id, unsigned rgb, const QRect& where) {
    Display* d = connection_->display;
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        XSetWindowAttributes attributes{};
        // override_redirect keeps a window manager from decorating or moving the window, so it
        // lands exactly at `where`.
        attributes.override_redirect = True;
        attributes.background_pixel = rgb;
        const Window window = XCreateWindow(d, DefaultRootWindow(d), where.x(), where.y(), unsigned(where.width()),
                                            unsigned(where.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect | CWBackPixel, &attributes);
        found = windows_.emplace(id, window).first;
    } else {
        XSetWindowBackground(d, found->second, rgb);
        XMoveResizeWindow(d, found->second, where.x(), where.y(), unsigned(where.width()), unsigned(where.height()));
        // A new background shows only once the window is cleared, which repaints it in the new
        // colour.
        XClearWindow(d, found->second);
    }
    // XMapRaised maps a new window and raises an existing one above the others.
    XMapRaised(d, found->second);
    XSync(d, False);
}

void PaintedWindows::hide(int id) {
    const auto found = windows_.find(id);
    // Unknown ids are ignored; a hidden window stays in the map, and the next show for its id maps
    // it again.
    if (found == windows_.end())
        return;
    XUnmapWindow(connection_->display, found->second);
    XSync(connection_->display, False);
}

void PaintedWindows::paintBackground(unsigned rgb) {
    Display* d = connection_->display;
    XSetWindowBackground(d, DefaultRootWindow(d), rgb);
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
}

}  // namespace tavrisk::test
