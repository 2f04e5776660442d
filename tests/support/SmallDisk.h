// A small tmpfs mounted for one test and unmounted after it: a disk that
// fills up for real.  Mounting needs root; mounted() says whether it worked.
#pragma once

#include <QString>

namespace tavrisk::test {

class SmallDisk {
public:
    SmallDisk(const QString& path, int megabytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    QString path_;
    bool mounted_ = false;
};

}  // namespace tavrisk::test
