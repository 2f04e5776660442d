// Files the program writes: always created new, never through a symbolic
// link, never over something that already has the name, and put in place
// whole (a temporary name, a sync, a rename that refuses to replace).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tavrisk {

// One open file descriptor, closed by its owner.  Results are the count or
// position on success and the negated errno on failure, so that callers can
// tell a full disk from a vanished one.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // A new file for writing, refused (EEXIST) when anything has the name,
    // a dangling symbolic link included.  `error` gets the errno on failure.
    // `mode` before the umask (0600 for a file only its owner may read).
    static FileHandle createNew(const QString& path, int* error, unsigned mode = 0644);

    bool isOpen() const { return fd_ >= 0; }
    // Writes all of it unless the system refuses; bytes written or -errno.
    std::int64_t write(const void* data, std::size_t size);
    std::int64_t seek(std::int64_t offset, int whence);  // SEEK_SET/CUR/END
    std::int64_t size() const;                           // or -errno
    int sync();                                          // 0 or -errno
    int truncate(std::int64_t size);                     // 0 or -errno
    int close();                                         // 0 or -errno
    // False once the file was deleted (no name left in any folder).
    bool isLinked() const;
    // True while `path` still names this very file.
    bool isAt(const QString& path) const;

private:
    explicit FileHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Renames `from` to `to` unless `to` exists (EEXIST then); 0 or errno.
int renameWithoutReplacing(const QString& from, const QString& to);
// Renames `from` to `to`, replacing whatever entry `to` is (a symbolic link
// there is replaced, not followed); only for a replacement the user asked
// for.  0 or errno.
int renameReplacing(const QString& from, const QString& to);
// Makes a rename in `folder` survive a crash; 0 or errno.
int syncFolder(const QString& folder);
// True when anything has the name, a dangling symbolic link included.
bool pathIsTaken(const QString& path);
// Removes a name; 0 or errno.
int removeName(const QString& path);

}  // namespace tavrisk
