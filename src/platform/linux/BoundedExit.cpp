#include "platform/BoundedExit.h"

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace tavrisk {

void BoundedExit::arm(int status, std::chrono::milliseconds limit) {
    if (watch_.joinable())
        return;
    try {
        watch_ = std::thread([this, status, limit] {
            std::unique_lock<std::mutex> guard(lock_);
            if (changed_.wait_for(guard, limit, [this] { return done_; }))
                return;
            std::fputs("tavrisk: the display does not answer; ending without waiting for it\n", stderr);
            std::fflush(nullptr);
            ::_exit(status);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the teardown runs unguarded, as it always did.
    }
}

BoundedExit::~BoundedExit() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

}  // namespace tavrisk
