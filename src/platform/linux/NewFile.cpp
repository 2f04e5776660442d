#include "platform/NewFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {
namespace {

QByteArray native(const QString& path) { return path.toUtf8(); }

}  // namespace

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileHandle FileHandle::createNew(const QString& path, int* error, unsigned mode) {
    // O_EXCL also refuses a symbolic link at the name, dangling or not.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (error)
        *error = fd < 0 ? errno : 0;
    return FileHandle(fd);
}

std::int64_t FileHandle::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            return -EIO;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::int64_t FileHandle::seek(std::int64_t offset, int whence) {
    const off_t at = ::lseek(fd_, off_t(offset), whence);
    return at < 0 ? -errno : std::int64_t(at);
}

std::int64_t FileHandle::size() const {
    struct stat st {};
    return ::fstat(fd_, &st) < 0 ? -errno : std::int64_t(st.st_size);
}

int FileHandle::sync() { return ::fsync(fd_) < 0 ? -errno : 0; }

int FileHandle::truncate(std::int64_t size) { return ::ftruncate(fd_, off_t(size)) < 0 ? -errno : 0; }

int FileHandle::close() {
    if (fd_ < 0)
        return 0;
    // The descriptor is gone whatever close says; its error still counts.
    const int result = ::close(fd_) < 0 ? -errno : 0;
    fd_ = -1;
    return result;
}

bool FileHandle::isLinked() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

bool FileHandle::isAt(const QString& path) const {
    struct stat mine {}, named {};
    if (::fstat(fd_, &mine) < 0 || ::lstat(native(path).constData(), &named) < 0)
        return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

int renameWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link also refuses an existing name.
    if (::link(native(from).constData(), native(to).constData()) < 0)
        return errno;
    ::unlink(native(from).constData());
    return 0;
}

int renameReplacing(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

int syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) < 0 ? errno : 0;
    ::close(fd);
    return result;
}

bool pathIsTaken(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0)
        return true;
    // A name that cannot exist (too long, or under something that is not a
    // folder) is not taken by anybody: looking for a free variant of it
    // would never end.  Creating it fails and says why.
    return errno != ENOENT && errno != ENAMETOOLONG && errno != ENOTDIR;
}

int removeName(const QString& path) { return ::unlink(native(path).constData()) < 0 ? errno : 0; }

}  // namespace tavrisk
