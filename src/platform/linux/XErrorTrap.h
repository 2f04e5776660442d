// Catches the protocol errors of the requests sent while it lives, instead
// of letting Xlib's process-wide handler end the process or drop them.
#pragma once

#include <X11/Xlib.h>

#include <mutex>

namespace tavrisk {

// Xlib has one error handler per process: a trap installs its own for its
// lifetime and puts the previous one back.  Traps are taken one at a time
// (a process-wide lock), and only on the thread that uses `display`.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has answered every request sent so far; the
    // first error code among them (Success when none), then starts afresh.
    int takeError();

private:
    Display* display_;
    std::unique_lock<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace tavrisk
