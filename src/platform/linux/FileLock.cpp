#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock() {
    if (fd_ < 0)
        return;
    // Removed while still held: whoever opened the old file meanwhile finds,
    // once it has the lock, that the name no longer leads to it, and retries.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

FileLock::Result FileLock::tryLock() {
    if (fd_ >= 0)
        return Result::Taken;
    const QByteArray path = QFile::encodeName(path_);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return Result::Failed;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
            ::close(fd);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? Result::HeldElsewhere : Result::Failed;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            fd_ = fd;
            return Result::Taken;
        }
        ::close(fd);  // the holder removed it as we opened it: take the new one
    }
    return Result::Failed;
}

}  // namespace tavrisk
