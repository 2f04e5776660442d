#include "engine/WorkerThread.h"

#include "base/RunLog.h"
#include "platform/CrashHandler.h"
#include "platform/ThreadName.h"

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace tavrisk {

WorkerThread::WorkerThread(const char* name, std::function<void()> body)
    : ended_(std::make_shared<std::atomic<bool>>(false)) {
    try {
        thread_ = std::thread([label = std::string(name), body = std::move(body), ended = ended_] {
            prepareThreadForCrashReports();
            nameCurrentThread(label.c_str());
            body();
            *ended = true;
        });
    } catch (const std::system_error& e) {
        // Out of memory or of threads: the owner sees a thread that is not
        // running and fails whatever needed it, instead of the process ending.
        logLine(kErr, "couldn't start thread ", std::string(name), ": ", std::string(e.what()));
        *ended_ = true;
    }
}

WorkerThread::~WorkerThread() { join(); }

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        join();
        thread_ = std::move(other.thread_);
        ended_ = std::move(other.ended_);
    }
    return *this;
}

namespace {

// Threads whose body released their own owner: nobody else is left to join
// them, so the process joins them on its way out, after the body returned.
struct OrphanedThreads {
    std::mutex lock;
    std::vector<std::thread> threads;
    ~OrphanedThreads() {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

OrphanedThreads& orphans() {
    static OrphanedThreads instance;
    return instance;
}

}  // namespace

void WorkerThread::join() {
    if (!thread_.joinable())
        return;
    if (thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
        return;
    }
    // A body that drops the last reference to its owner runs the owner's
    // destructor on its own thread; joining itself there would never return.
    OrphanedThreads& o = orphans();
    std::lock_guard<std::mutex> guard(o.lock);
    o.threads.push_back(std::move(thread_));
}

}  // namespace tavrisk
