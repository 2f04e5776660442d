// Which files some thread is hashing right now, so that the final report
// waits for a digest that is on its way instead of reading the file twice.
#pragma once

#include <QString>

namespace tavrisk {

class InFlightHash {
public:
    explicit InFlightHash(const QString& path);
    ~InFlightHash();
    InFlightHash(const InFlightHash&) = delete;
    InFlightHash& operator=(const InFlightHash&) = delete;

    static bool isHashing(const QString& path);

private:
    QString path_;
};

}  // namespace tavrisk
