// A file opened once for reading, and what it is: the device, inode, size
// and change times of the open handle, so that a later reader can tell that
// the bytes it reads are the very bytes an earlier one read.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tavrisk {

// Any write, truncation, replacement under the name or touch of the times
// changes at least one of these; the status-change time cannot be set back.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool regular = false;

    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs && regular == o.regular;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // `error` gets the errno on failure (0 on success); a folder is refused
    // with EISDIR.
    static ReadOnlyFile open(const QString& path, int* error);

    bool isOpen() const { return fd_ >= 0; }
    // Bytes read (0 at the end) or -errno; the sequential form moves the
    // file position, the positioned one leaves it.
    std::int64_t read(void* data, std::size_t size);
    std::int64_t readAt(void* data, std::size_t size, std::int64_t offset) const;
    // What the open handle is now; size -1 when the system cannot say.
    FileIdentity identity() const;

private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tavrisk
