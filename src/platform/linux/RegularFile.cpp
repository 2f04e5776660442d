#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk {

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
    // A file that grows while being read is cut at the bound, never more.
    *content = file.read(maxBytes + 1);
    if (content->size() > maxBytes)
        return RegularFileStatus::TooLarge;
    return file.error() == QFileDevice::NoError ? RegularFileStatus::Read : RegularFileStatus::Unreadable;
}

}  // namespace tavrisk
