#include "platform/linux/XErrorTrap.h"

#include <atomic>

namespace tavrisk {
namespace {

std::atomic<bool> requestFailed{false};

int noteFailure(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

std::mutex& trapMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display), lock_(trapMutex()) {
    XSync(display_, False);
    requestFailed = false;
    previous_ = XSetErrorHandler(noteFailure);
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed() {
    XSync(display_, False);
    return requestFailed;
}

}  // namespace tavrisk
