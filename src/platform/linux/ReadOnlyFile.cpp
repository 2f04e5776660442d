/*
 * Owns one read-only descriptor, which is closed with the object and handed over on move, leaving
 * the source at -1. open reports the errno of a failure. read and readAt retry interrupted calls
 * and return a byte count or a negative errno. identity takes a stat snapshot of the open file.
 */
#include "platform/ReadOnlyFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ReadOnlyFile ReadOnlyFile::open(const QString& path, int* error) {
    int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    // Captured at once, before fstat or close can change errno.
    int failure = fd < 0 ? errno : 0;
    // A folder opens for reading but holds no bytes to read.
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        failure = EISDIR;
    }
    if (error)
        *error = failure;
    return ReadOnlyFile(fd);
}

// Returns 0 at end of file. EINTR is retried; any other error comes back as its negative value,
// for example -EBADF on a closed object.
std::int64_t ReadOnlyFile::read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

// pread leaves the file position alone, which is why this can be const.
std::int64_t ReadOnlyFile::readAt(void* data, std::size_t size, std::int64_t offset) const {
    for (;;) {
        const ssize_t n = ::pread(fd_, data, size, off_t(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

// A closed object or a failed fstat leaves the FileIdentity at its defaults.
FileIdentity ReadOnlyFile::identity() const {
    FileIdentity id;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    // Seconds and nanoseconds are folded into one count: 3 s and 500 ns give 3000000500.
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.regular = S_ISREG(st.st_mode);
    return id;
}

}  // namespace tavrisk
