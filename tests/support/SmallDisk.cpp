/*
 * Mounts a size-limited tmpfs at a path for one test's lifetime; a failed mount is recorded rather
 * than thrown.
 */
#include "SmallDisk.h"

#include <QDir>

#include <sys/mount.h>

namespace tavrisk::test {

SmallDisk::SmallDisk(const QString& path, int megabytes) : path_(path) {
    QDir().mkpath(path);
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
    mounted_ = ::mount("tmpfs", path.toUtf8().constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts lazily, so files still open under the path do not make the destructor
    // fail.
    if (mounted_)
        ::umount2(path_.toUtf8().constData(), MNT_DETACH);
}

}  // namespace tavrisk::test
