// What a recording's supervisor sleeps on between its ticks: a stop, which
// wakes it at once, or another thread's news (a stream's server answered).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavrisk {

class StopSignal {
public:
    // Any thread; the first call counts, later ones change nothing.  True
    // for the call that stopped it.
    bool stop() {
        bool first = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            first = !stopped_;
            stopped_ = true;
        }
        changed_.notify_all();
        return first;
    }
    // Any thread: wakes a wait to look at its condition again.
    void poke() {
        { std::lock_guard<std::mutex> guard(lock_); }
        changed_.notify_all();
    }
    bool stopped() const {
        std::lock_guard<std::mutex> guard(lock_);
        return stopped_;
    }
    // Sleeps for `limit` at most; true when stopped.
    bool waitStopped(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return stopped_; });
    }
    // Sleeps until stopped or `ready()` holds (looked at after each poke);
    // true when stopped.
    template <class Ready>
    bool waitStoppedOr(Ready ready) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return stopped_ || ready(); });
        return stopped_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

}  // namespace tavrisk
