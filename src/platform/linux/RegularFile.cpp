#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {

namespace {
constexpr std::int64_t kReadChunk = 1 << 20;
}  // namespace

RegularFileStatus readRegularFile(const QString& path, std::int64_t maxBytes, QByteArray* content) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularFileStatus::Missing
                                                    : RegularFileStatus::Unreadable;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularFileStatus::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return RegularFileStatus::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RegularFileStatus::NotRegular;
    if (info.st_size > maxBytes)
        return RegularFileStatus::TooLarge;
    // Asked for its size (not the bound) at first: the toolkit reserves all
    // it is asked for, and a bound of hundreds of megabytes for a report of a
    // few kilobytes fails a process short of memory.  A file that grows while
    // being read is read on, and cut at the bound, never more.
    *content = file.read(std::min<std::int64_t>(info.st_size, maxBytes) + 1);
    for (std::int64_t room = maxBytes + 1 - content->size(); room > 0; room = maxBytes + 1 - content->size()) {
        const QByteArray more = file.read(std::min<std::int64_t>(room, kReadChunk));
        if (more.isEmpty())
            break;
        content->append(more);
    }
    if (content->size() > maxBytes)
        return RegularFileStatus::TooLarge;
    return file.error() == QFileDevice::NoError ? RegularFileStatus::Read : RegularFileStatus::Unreadable;
}

}  // namespace tavrisk
