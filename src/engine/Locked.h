// A value several threads share, reachable only while its lock is held:
// whoever wants it takes a guard (or runs a function on it), so no field of
// it can be read or written past the lock by mistake.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

namespace tavrisk {

template <class T>
class Locked {
public:
    class Guard {
    public:
        Guard(std::mutex& lock, T& value) : lock_(lock), value_(value) {}
        T* operator->() { return &value_; }
        T& operator*() { return value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        T& value_;
    };

    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Guard lock() { return Guard(lock_, value_); }
    // Runs `use` on the value under the lock and returns what it returns.
    template <class F>
    auto with(F&& use) const {
        std::lock_guard<std::mutex> guard(lock_);
        return use(static_cast<const T&>(value_));
    }
    template <class F>
    auto with(F&& use) {
        std::lock_guard<std::mutex> guard(lock_);
        return use(value_);
    }

    // Changes the value under the lock, then wakes whoever waits on it.
    template <class F>
    void update(F&& change) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            change(value_);
        }
        changed_.notify_all();
    }
    // Waits at most `limit` until `ready` holds for the value (as changed
    // through update()); returns whether it does.
    template <class Duration, class F>
    bool waitFor(Duration limit, F&& ready) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, [&] { return ready(static_cast<const T&>(value_)); });
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    T value_{};
};

}  // namespace tavrisk
