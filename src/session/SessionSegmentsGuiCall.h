// Runs a piece of a stall restart's job on the GUI thread and waits for it:
// the session's members and every user-interface effect belong to that
// thread.  The gate can be closed from the GUI thread: calls waiting then
// give up, and later ones return at once, so the GUI thread may join a
// restart thread without both waiting on each other.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <functional>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace tavrisk {

class GuiCallGate;

// The gate's object on the GUI thread.  The restart thread wakes it by name,
// so the toolkit allocates and delivers the wake-up itself; the work travels
// through the gate's own locked queue, where the hand-over is plain to see
// (also for ThreadSanitizer, which cannot see inside the toolkit).
class GuiCallTarget : public QObject {
    Q_OBJECT
public:
    explicit GuiCallTarget(GuiCallGate& gate) : gate_(gate) {}
    Q_INVOKABLE void runPending();

private:
    GuiCallGate& gate_;
};

class GuiCallGate {
public:
    // Lives on the GUI thread (created there).
    GuiCallGate() = default;
    ~GuiCallGate() { close(); }
    GuiCallGate(const GuiCallGate&) = delete;
    GuiCallGate& operator=(const GuiCallGate&) = delete;

    // Calls fn on the GUI thread and waits; false, without calling it, once
    // the gate is closed.  Called on the GUI thread itself, it calls fn at once.
    template <class Fn>
    bool call(Fn fn) {
        if (QThread::currentThread() == target_.thread()) {
            if (closed())
                return false;
            fn();
            return true;
        }
        auto job = std::make_shared<Job>();
        job->fn = std::move(fn);
        std::future<void> finished = job->done.get_future();
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_)
                return false;
            pending_.push_back(job);
        }
        job.reset();  // a job dropped unrun by close() takes its promise along
        QMetaObject::invokeMethod(&target_, "runPending", Qt::QueuedConnection);
        try {
            finished.get();
            return true;
        } catch (const std::future_error&) {
            return false;
        }
    }

    // GUI thread.
    void close() {
        std::deque<std::shared_ptr<Job>> dropped;
        {
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
            dropped.swap(pending_);
        }
        closedChanged_.notify_all();
        QCoreApplication::removePostedEvents(&target_, QEvent::MetaCall);
    }

    // The pause between two attempts of the restart thread, cut short by
    // close(); true when the gate was closed.
    bool waitClosed(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return closedChanged_.wait_for(guard, limit, [this] { return closed_; });
    }

    bool closed() const {
        std::lock_guard<std::mutex> guard(lock_);
        return closed_;
    }

private:
    friend class GuiCallTarget;
    struct Job {
        std::function<void()> fn;
        std::promise<void> done;
    };

    // GUI thread: runs what the restart thread handed over, until the gate
    // closes or nothing is left.
    void runPending() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (closed_ || pending_.empty())
                    return;
                job = pending_.front();
                pending_.pop_front();
            }
            job->fn();
            job->done.set_value();
        }
    }

    mutable std::mutex lock_;
    std::condition_variable closedChanged_;
    bool closed_ = false;
    std::deque<std::shared_ptr<Job>> pending_;
    GuiCallTarget target_{*this};
};

}  // namespace tavrisk
