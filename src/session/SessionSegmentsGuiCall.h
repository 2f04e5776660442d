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

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace tavrisk {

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
        std::future<void> finished;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_)
                return false;
            // The promise lives in the queued call: a call dropped unrun by
            // close() takes it along, and the wait below ends as broken.
            auto done = std::make_shared<std::promise<void>>();
            finished = done->get_future();
            QMetaObject::invokeMethod(
                &target_,
                [this, fn, done]() mutable {
                    if (closed())
                        return;
                    fn();
                    done->set_value();
                },
                Qt::QueuedConnection);
        }
        try {
            finished.get();
            return true;
        } catch (const std::future_error&) {
            return false;
        }
    }

    // GUI thread.
    void close() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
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
    mutable std::mutex lock_;
    std::condition_variable closedChanged_;
    bool closed_ = false;
    QObject target_;
};

}  // namespace tavrisk
