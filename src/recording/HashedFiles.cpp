/*
 * Maps each path to the last digest noted for it and the identity of the file that digest was read
 * from, behind one mutex. noteHashedFile replaces any earlier entry for the path; hashedIdentity
 * answers only when the digest asked about is the one stored.
 */
#include "recording/HashedFiles.h"

#include <QHash>

#include <mutex>

namespace tavrisk {
namespace {

struct Hashed {
    QString hash;
    FileIdentity identity;
};

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

QHash<QString, Hashed>& registry() {
    static QHash<QString, Hashed> files;
    return files;
}

}  // namespace

void noteHashedFile(const QString& path, const QString& hash, const FileIdentity& identity) {
    std::lock_guard<std::mutex> guard(registryLock());
    registry().insert(path, Hashed{hash, identity});
}

std::optional<FileIdentity> hashedIdentity(const QString& path, const QString& hash) {
    std::lock_guard<std::mutex> guard(registryLock());
    const auto it = registry().constFind(path);
    // A path hashed again to another value leaves the old digest with no identity, so an old hash
    // is never paired with a newer file.
    if (it == registry().cend() || it->hash != hash)
        return std::nullopt;
    return it->identity;
}

}  // namespace tavrisk
