/*
 * Keeps, behind one mutex, a count of hashes under way for each path and a counter of progress. An
 * InFlightHash raises its path's count while it lives; its destructor lowers the count, drops the
 * path at zero and bumps the counter, as noteProgress also does. A waiter reads progress() first,
 * then checks what it needs, then passes that value to waitForProgress, so a bump in between wakes
 * it at once instead of being missed.
 */
#include "recording/HashInFlight.h"

#include <QMap>

#include <condition_variable>
#include <mutex>

namespace tavrisk {
namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

// A count per path: the same file may be hashed by two threads at once.
QMap<QString, int>& registry() {
    static QMap<QString, int> paths;
    return paths;
}

// A plain global, read and changed only while registryLock() is held, which is what lets the
// condition variable's predicate read it.
std::uint64_t progressCount = 0;  // under registryLock()

std::condition_variable& progressChanged() {
    static std::condition_variable changed;
    return changed;
}

}  // namespace

InFlightHash::InFlightHash(const QString& path) : path_(path) {
    std::lock_guard<std::mutex> guard(registryLock());
    ++registry()[path_];
}

InFlightHash::~InFlightHash() {
    {
        std::lock_guard<std::mutex> guard(registryLock());
        // With two hashes of one path the first destructor leaves the count at 1, so isHashing
        // stays true until the last one ends.
        if (--registry()[path_] <= 0) registry().remove(path_);
        ++progressCount;
    }
    // Notified after the lock is released, so woken waiters do not block straight away on it.
    progressChanged().notify_all();
}

bool InFlightHash::isHashing(const QString& path) {
    std::lock_guard<std::mutex> guard(registryLock());
    return registry().contains(path);
}

std::uint64_t InFlightHash::progress() {
    std::lock_guard<std::mutex> guard(registryLock());
    return progressCount;
}

void InFlightHash::noteProgress() {
    {
        std::lock_guard<std::mutex> guard(registryLock());
        ++progressCount;
    }
    progressChanged().notify_all();
}

void InFlightHash::waitForProgress(std::uint64_t seen, std::chrono::nanoseconds limit) {
    std::unique_lock<std::mutex> guard(registryLock());
    // The predicate is checked under the lock before sleeping and after each wakeup: it returns at
    // once if progress already moved past `seen`, and spurious wakeups do not end the wait early.
    // After `limit` it returns with no way for the caller to tell which happened.
    progressChanged().wait_for(guard, limit, [seen] { return progressCount != seen; });
}

}  // namespace tavrisk
