// Another X client that holds a key combination, as a second program holding
// a hotkey would.  Usage: x11_key_grabber DISPLAY KEYSYM MODIFIER_MASK
// Grabs the key of KEYSYM (an X keysym name, "x") with exactly the modifier
// mask (decimal X modifier bits) on the root window, then prints "held" and
// keeps the grab until its standard input closes; prints "refused" and exits
// with 1 when the server refuses the grab.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

bool refused = false;

int noteError(Display*, XErrorEvent*)
{
    refused = true;
    return 0;
}

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DISPLAY KEYSYM MODIFIER_MASK\n", argv[0]);
        return 2;
    }
    // Closed on every way out, a refused grab's included.
    const std::unique_ptr<Display, CloseDisplay> connection(XOpenDisplay(argv[1]));
    Display* const display = connection.get();
    if (!display) {
        std::fprintf(stderr, "cannot open display %s\n", argv[1]);
        return 2;
    }
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
    if (!key) {
        std::fprintf(stderr, "no key for %s\n", argv[2]);
        return 2;
    }
    XSetErrorHandler(noteError);
    XGrabKey(display, key, unsigned(std::strtoul(argv[3], nullptr, 10)), DefaultRootWindow(display), False,
             GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::puts(refused ? "refused" : "held");
    std::fflush(stdout);
    if (refused)
        return 1;
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
