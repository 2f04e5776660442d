// Runs a piece of a worker thread's job on the GUI thread and waits for it:
// the session's members and every user-interface effect belong to that
// thread.  Used by the stall restart, which runs on a thread of its own.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <future>
#include <memory>

namespace tavrisk {

// Calls fn on the GUI thread while `owner` lives; returns false, without
// calling it, once the owner or the application is gone.  Called on the GUI
// thread itself, it calls fn at once.
template <class Fn>
bool callOnGuiThread(const QPointer<QObject>& owner, Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        if (!owner)
            return false;
        fn();
        return true;
    }
    // The promise lives in the queued call: if that call is dropped unrun,
    // the promise goes with it and the wait below ends as broken.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        app,
        [owner, fn, done]() mutable {
            if (!owner)
                return;
            fn();
            done->set_value();
        },
        Qt::QueuedConnection);
    done.reset();
    try {
        finished.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace tavrisk
