/*
 * Keeps the process-wide data directory behind a mutex, starting at the per-user location until
 * setDataDirectory replaces it, and works out which directory a given program location should use.
 */
#include "base/DataDirectory.h"

#include "platform/InstallLocation.h"

#include <QStandardPaths>
#include <mutex>

namespace tavrisk {
namespace {

std::mutex& directoryLock() {
    static std::mutex lock;
    return lock;
}

QString perUserDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Pelmora/Tavrisk/";
}

QString& directoryValue() {
    static QString value = perUserDirectory();
    return value;
}

}  // namespace

QString dataDirectory() {
    std::lock_guard<std::mutex> guard(directoryLock());
    return directoryValue();
}

void setDataDirectory(const QString& directory) {
    std::lock_guard<std::mutex> guard(directoryLock());
    // The trailing slash is added when missing, so "/tmp/x" is kept as "/tmp/x/" and callers can
    // append file names directly.
    directoryValue() = directory.endsWith('/') ? directory : directory + '/';
}

QString dataDirectoryFor(const QString& programDirectory) {
    if (isInstalledLocation(programDirectory))
        return perUserDirectory();
    QString directory = programDirectory;
    if (!directory.endsWith('/'))
        directory += '/';
    return directory + "configure/";
}

}  // namespace tavrisk
