#include "engine/WorkerThread.h"

#include "platform/ThreadName.h"

#include <string>

namespace tavrisk {

WorkerThread::WorkerThread(const char* name, std::function<void()> body)
    : ended_(std::make_shared<std::atomic<bool>>(false)),
      thread_([label = std::string(name), body = std::move(body), ended = ended_] {
          nameCurrentThread(label.c_str());
          body();
          *ended = true;
      }) {}

WorkerThread::~WorkerThread() { join(); }

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        join();
        thread_ = std::move(other.thread_);
        ended_ = std::move(other.ended_);
    }
    return *this;
}

void WorkerThread::join() {
    // A body that drops the last reference to its owner runs the owner's
    // destructor on its own thread; joining itself there would never return.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();
}

}  // namespace tavrisk
