// A thread that belongs to somebody: it is started with a name and joined by
// its owner, at the latest when the owner lets it go.  Nothing in the program
// detaches a thread, so every thread has finished before what it uses is freed.
//
// Life: the owner constructs it with a body (the thread starts at once) ->
// the owner tells the body to end by its own means (a stop flag, a closed
// queue) -> join(), or the destructor, waits for the body to return.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>

namespace tavrisk {

class WorkerThread {
public:
    WorkerThread() = default;
    // A thread the system cannot start is logged and left not running.
    WorkerThread(const char* name, std::function<void()> body);
    ~WorkerThread();
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits for the body to return; does nothing for an empty or joined
    // thread.  Called from the thread itself, the process joins it on its way
    // out instead.
    void join();
    bool running() const { return thread_.joinable(); }
    // The body has returned (join() will not wait); false for an empty thread.
    bool ended() const { return ended_ && ended_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> ended_;
    std::thread thread_;
};

// A worker's own loop thread.  The stop paths of several threads may race to
// join it, so every step takes one lock.
class LoopThread {
public:
    void start(const char* name, std::function<void()> body) {
        std::lock_guard<std::mutex> guard(lock_);
        thread_ = WorkerThread(name, std::move(body));
    }
    bool started() const {
        std::lock_guard<std::mutex> guard(lock_);
        return thread_.running();
    }
    void join() {
        std::lock_guard<std::mutex> guard(lock_);
        thread_.join();
    }

private:
    mutable std::mutex lock_;
    WorkerThread thread_;
};

}  // namespace tavrisk
