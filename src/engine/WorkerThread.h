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

// A worker's own loop thread, with one owner at a time.  The controller that
// sets the worker going calls start(), once; the one thread that stops the
// worker calls join() (the finishing thread of a stop, a split or a restart,
// or the worker's destructor when its last owner lets go).  Nobody joins it
// from two threads: whoever is handed the worker to stop it is the only one
// that may.  started() is for anyone, from any thread.
class LoopThread {
public:
    void start(const char* name, std::function<void()> body) {
        thread_ = WorkerThread(name, std::move(body));
        started_ = thread_.running();
    }
    // Started and not yet joined.
    bool started() const { return started_; }
    void join() {
        thread_.join();
        started_ = false;
    }

private:
    WorkerThread thread_;
    std::atomic<bool> started_{false};
};

}  // namespace tavrisk
