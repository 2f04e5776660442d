#include "platform/BoundedExit.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tavrisk {
namespace {

const char kGivingUp[] = "tavrisk: the display does not answer; ending without waiting for it\n";

// Short of memory no thread may start, and that is when a teardown hangs
// most (a library waiting for a helper thread of its own that never ran).
// Then the limit is kept by the interval timer instead, whose signal needs
// nothing allocated; its handler may only write and exit.
volatile sig_atomic_t timerStatus = 0;

void onTimerExpired(int) {
    const ssize_t ignored = ::write(STDERR_FILENO, kGivingUp, sizeof kGivingUp - 1);
    (void)ignored;
    ::_exit(timerStatus);
}

bool armTimer(int status, std::chrono::milliseconds limit) {
    timerStatus = status;
    struct sigaction action {};
    action.sa_handler = onTimerExpired;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, nullptr) != 0)
        return false;
    itimerval timer{};
    const long long ms = limit.count() > 0 ? limit.count() : 1;
    timer.it_value.tv_sec = time_t(ms / 1000);
    timer.it_value.tv_usec = suseconds_t(ms % 1000 * 1000);
    return setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}

void disarmTimer() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

}  // namespace

void BoundedExit::arm(int status, std::chrono::milliseconds limit) {
    if (watch_.joinable() || timerArmed_)
        return;
    try {
        watch_ = std::thread([this, status, limit] {
            std::unique_lock<std::mutex> guard(lock_);
            if (changed_.wait_for(guard, limit, [this] { return done_; }))
                return;
            std::fputs(kGivingUp, stderr);
            std::fflush(nullptr);
            ::_exit(status);
        });
    } catch (const std::system_error& e) {
        timerArmed_ = armTimer(status, limit);
        if (!timerArmed_)
            std::fprintf(stderr, "tavrisk: the end of the run is unguarded: %s, %s\n", e.what(), std::strerror(errno));
    }
}

BoundedExit::~BoundedExit() {
    if (timerArmed_)
        disarmTimer();
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

}  // namespace tavrisk
