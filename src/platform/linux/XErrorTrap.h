// Xlib reports protocol errors through one process-wide handler, whose
// default ends the process.  While a trap lives, errors on any connection are
// noted instead; one trap at a time in the whole process, since the handler
// is shared.
#pragma once

#include <X11/Xlib.h>

#include <mutex>

namespace tavrisk {

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answers to everything sent so far; true when any
    // request since the trap was set failed.
    bool failed();

private:
    Display* display_;
    std::unique_lock<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace tavrisk
