// How the encoder sleeps until there is work: the capture queues and the
// controller's flags notify one wakeup, and the encoder waits on it for a
// condition over all of them instead of polling with sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tavrisk {

class ReaderWakeup {
public:
    // Call after the state the reader looks at has changed (and outside any
    // lock the reader's condition takes).
    void notify() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++generation_;
        }
        changed_.notify_all();
    }

    // Blocks until ready() holds.  ready() runs under this wakeup's lock, so a
    // change notified after the reader last looked is never missed.
    template <typename Ready>
    void waitUntil(Ready ready) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, ready);
    }

    // Blocks until anything is notified after `seen` was read, or ready().
    template <typename Ready>
    void waitPast(std::uint64_t seen, Ready ready) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return generation_ != seen || ready(); });
    }

    // Blocks until ready() holds or `limit` has passed; returns ready().
    template <typename Duration, typename Ready>
    bool waitFor(Duration limit, Ready ready) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, ready);
    }
    std::uint64_t generation() const {
        std::lock_guard<std::mutex> guard(lock_);
        return generation_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
};

// A flag other threads set, read and written like std::atomic<bool>, that
// wakes the reader waiting on its wakeup whenever it is written.
class WakingFlag {
public:
    explicit WakingFlag(std::shared_ptr<ReaderWakeup> wakeup) : wakeup_(std::move(wakeup)) {}
    WakingFlag(const WakingFlag&) = delete;
    WakingFlag& operator=(const WakingFlag&) = delete;

    WakingFlag& operator=(bool value) {
        store(value);
        return *this;
    }
    void store(bool value) {
        value_ = value;
        wakeup_->notify();
    }
    bool load() const { return value_.load(); }
    operator bool() const { return value_.load(); }

private:
    std::atomic<bool> value_{false};
    std::shared_ptr<ReaderWakeup> wakeup_;
};

}  // namespace tavrisk
