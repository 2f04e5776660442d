#include "platform/linux/XErrorTrap.h"

#include <atomic>

namespace tavrisk {

namespace {

std::mutex& trapMutex()
{
    static std::mutex m;
    return m;
}

// Written by the handler, which runs inside XSync on the trap's thread.
std::atomic<int> firstError{Success};

int noteError(Display*, XErrorEvent* event)
{
    int none = Success;
    firstError.compare_exchange_strong(none, event->error_code);
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display), lock_(trapMutex())
{
    // Errors of earlier requests belong to whoever sent them.
    XSync(display_, False);
    firstError = Success;
    previous_ = XSetErrorHandler(noteError);
}

XErrorTrap::~XErrorTrap()
{
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

int XErrorTrap::takeError()
{
    XSync(display_, False);
    return firstError.exchange(Success);
}

}  // namespace tavrisk
