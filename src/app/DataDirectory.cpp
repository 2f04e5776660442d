/*
 * Keeps the process-wide data directory behind one mutex. It starts as the user's generic data
 * location plus a fixed subfolder, built on first use, and setDataDirectory replaces it, adding a
 * trailing slash when one is missing.
 */
#include "app/DataDirectory.h"

#include <QStandardPaths>
#include <mutex>

namespace tavrisk {
namespace {

std::mutex& directoryLock() {
    static std::mutex lock;
    return lock;
}

QString& directoryValue() {
    static QString value =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Pelmora/Tavrisk/";
    return value;
}

}  // namespace

QString dataDirectory() {
    std::lock_guard<std::mutex> guard(directoryLock());
    return directoryValue();
}

void setDataDirectory(const QString& directory) {
    std::lock_guard<std::mutex> guard(directoryLock());
    directoryValue() = directory.endsWith('/') ? directory : directory + '/';
}

}  // namespace tavrisk
