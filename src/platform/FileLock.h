// An exclusive lock that the system gives up when its process ends, however
// it ends, so a crashed holder never keeps it.
#pragma once

#include <QString>

namespace tavrisk {

class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock();  // releases the lock and removes its file
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Result { Taken, HeldElsewhere, Failed };
    // Never waits.  Failed: the file cannot be made or is not a plain file of ours.
    Result tryLock();

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace tavrisk
