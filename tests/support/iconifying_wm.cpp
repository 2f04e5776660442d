// The least of a window manager for tests: maps and configures what clients
// ask for, and carries out the ICCCM iconify request (WM_CHANGE_STATE) by
// unmapping the window, with WM_STATE telling Normal, Iconic or Withdrawn
// apart as a real window manager keeps it.  Prints "ready" once it holds the
// root window; exits 1 when another window manager does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <set>

namespace {

bool refused = false;

int noteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess)
        refused = true;
    return 0;  // windows that vanish meanwhile are no concern
}

void setState(Display* display, Window window, long state) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long value[2] = {state, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
}

bool isShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(noteRefusal);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (refused)
        return 1;
    const Atom changeState = XInternAtom(display, "WM_CHANGE_STATE", False);
    std::printf("ready\n");
    std::fflush(stdout);
    std::set<Window> iconifying;  // unmapped by us: their UnmapNotify is no withdrawal
    std::set<Window> minimised;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapRequest: {
            // Mapping a minimised window restores it; a withdrawn one that
            // asks to start minimised (WM_HINTS) is not shown.
            const Window window = event.xmaprequest.window;
            bool iconic = false;
            if (minimised.erase(window) == 0) {
                XWMHints* hints = XGetWMHints(display, window);
                iconic = hints && (hints->flags & StateHint) && hints->initial_state == IconicState;
                if (hints)
                    XFree(hints);
            }
            if (iconic)
                minimised.insert(window);
            else
                XMapWindow(display, window);
            setState(display, window, iconic ? IconicState : NormalState);
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = event.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(display, r.window, unsigned(r.value_mask), &changes);
            break;
        }
        case ClientMessage:
            // Only a shown window is minimised so; a withdrawn one says it in
            // its WM_HINTS when it is mapped.
            if (event.xclient.message_type == changeState && event.xclient.data.l[0] == IconicState &&
                isShown(display, event.xclient.window)) {
                iconifying.insert(event.xclient.window);
                minimised.insert(event.xclient.window);
                XUnmapWindow(display, event.xclient.window);
                setState(display, event.xclient.window, IconicState);
            }
            break;
        case UnmapNotify:
            if (iconifying.erase(event.xunmap.window) == 0 && !event.xunmap.send_event) {
                minimised.erase(event.xunmap.window);
                setState(display, event.xunmap.window, WithdrawnState);
            }
            break;
        default:
            break;
        }
        XFlush(display);
    }
}
