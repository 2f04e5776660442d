#include "session/HashReportInFlight.h"

#include <QMap>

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

}  // namespace

InFlightHash::InFlightHash(const QString& path) : path_(path) {
    std::lock_guard<std::mutex> guard(registryLock());
    ++registry()[path_];
}

InFlightHash::~InFlightHash() {
    std::lock_guard<std::mutex> guard(registryLock());
    if (--registry()[path_] <= 0) registry().remove(path_);
}

bool InFlightHash::isHashing(const QString& path) {
    std::lock_guard<std::mutex> guard(registryLock());
    return registry().contains(path);
}

}  // namespace tavrisk
