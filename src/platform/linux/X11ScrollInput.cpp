// Scrolling input on X11.  Key events "sent" to a window go through
// XSendEvent and reach that window whatever has the focus (many programs
// accept them; some ignore events marked as sent).  Typed keys and the wheel
// go through the XTEST extension, so they are indistinguishable from the
// user's own and land where the user's would: the focused window and the
// window under the cursor.  Activation asks the window manager through
// _NET_ACTIVE_WINDOW; without one the window is raised and focused directly.
#include "platform/ScrollInput.h"

#include "platform/linux/XDisplayConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>

namespace tavrisk {
namespace {

// Xlib allocations handed back to us are freed with XFree.
struct XFreer {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreer>;

constexpr unsigned kWheelDownButton = 5;
constexpr int kClientSearchDepth = 3;

class X11ScrollInput : public ScrollInput {
public:
    explicit X11ScrollInput(DisplayPtr display) : display_(std::move(display)) {
        int event = 0, error = 0, major = 0, minor = 0;
        hasXTest_ = XTestQueryExtension(display_.get(), &event, &error, &major, &minor);
        root_ = DefaultRootWindow(display_.get());
    }

    void bringToFront(NativeWindow window) override {
        if (!window)
            return;
        XErrorTrap trap(display_.get());
        const Window top = topLevelOf(window);
        if (!top)
            return;
        const Window client = clientOf(top, kClientSearchDepth).value_or(top);
        if (windowManagerActivates()) {
            askWindowManagerToActivate(client);
        } else {
            XRaiseWindow(display_.get(), top);
            XSetInputFocus(display_.get(), client, RevertToParent, CurrentTime);
        }
    }

    void sendKey(NativeWindow window, ScrollKey key) override {
        if (!window)
            return;
        XErrorTrap trap(display_.get());
        XKeyEvent event{};
        event.display = display_.get();
        event.window = window;
        event.root = root_;
        event.subwindow = None;
        event.time = CurrentTime;
        event.x = event.y = event.x_root = event.y_root = 1;
        event.state = 0;
        event.keycode = keycodeOf(key);
        event.same_screen = True;
        event.type = KeyPress;
        XSendEvent(display_.get(), window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
        event.type = KeyRelease;
        XSendEvent(display_.get(), window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    }

    void typeKey(ScrollKey key) override {
        if (!hasXTest_)
            return;
        const unsigned code = keycodeOf(key);
        XTestFakeKeyEvent(display_.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(display_.get(), code, False, CurrentTime);
        XFlush(display_.get());
    }

    void wheelDown() override {
        if (!hasXTest_)
            return;
        XTestFakeButtonEvent(display_.get(), kWheelDownButton, True, CurrentTime);
        XTestFakeButtonEvent(display_.get(), kWheelDownButton, False, CurrentTime);
        XFlush(display_.get());
    }

    void moveCursor(const QPoint& position) override {
        XWarpPointer(display_.get(), None, root_, 0, 0, 0, 0, position.x(), position.y());
        XFlush(display_.get());
    }

private:
    unsigned keycodeOf(ScrollKey key) const {
        return XKeysymToKeycode(display_.get(), key == ScrollKey::Down ? XK_Down : XK_Page_Down);
    }

    // The ancestor that is a child of the root window (a window manager's
    // frame, when there is one); 0 when the window is gone.
    Window topLevelOf(Window window) const {
        for (;;) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_.get(), window, &root, &parent, &children, &count))
                return 0;
            XPtr<Window> own(children);
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
    }

    bool hasWmState(Window window) const {
        const Atom wmState = XInternAtom(display_.get(), "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display_.get(), window, wmState, 0, 0, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data);
        XPtr<unsigned char> own(data);
        return status == Success && type != None;
    }

    // The program's own window inside a frame: the one that carries WM_STATE.
    std::optional<Window> clientOf(Window window, int depth) const {
        if (hasWmState(window))
            return window;
        if (depth == 0)
            return std::nullopt;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_.get(), window, &root, &parent, &children, &count))
            return std::nullopt;
        XPtr<Window> own(children);
        for (unsigned i = count; i-- > 0;) {  // topmost first
            if (auto found = clientOf(children[i], depth - 1))
                return found;
        }
        return std::nullopt;
    }

    // A window manager that follows the common desktop conventions announces
    // itself on the root window and lists _NET_ACTIVE_WINDOW as supported.
    bool windowManagerActivates() const {
        const Atom supported = XInternAtom(display_.get(), "_NET_SUPPORTED", False);
        const Atom active = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display_.get(), root_, supported, 0, 4096, False, XA_ATOM, &type,
                                              &format, &items, &after, &data);
        XPtr<unsigned char> own(data);
        if (status != Success || type != XA_ATOM || format != 32 || !data)
            return false;
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i)
            if (atoms[i] == active)
                return true;
        return false;
    }

    void askWindowManagerToActivate(Window client) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source 2: on the user's behalf, as a pager or task bar asks, which
        // focus-stealing prevention lets through.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        XSendEvent(display_.get(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    DisplayPtr display_;
    Window root_ = 0;
    bool hasXTest_ = false;
};

}  // namespace

std::unique_ptr<ScrollInput> openScrollInput(const QByteArray& displayName) {
    DisplayPtr display = openDisplayConnection(displayName);
    if (!display)
        return nullptr;
    return std::make_unique<X11ScrollInput>(std::move(display));
}

}  // namespace tavrisk
