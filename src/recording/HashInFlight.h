// Which files some thread is hashing right now, so that the final report
// waits for a digest that is on its way instead of reading the file twice.
// Every hash that ends and every digest stored counts as progress, which a
// report waiting for its files sleeps on.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

namespace tavrisk {

class InFlightHash {
public:
    explicit InFlightHash(const QString& path);
    ~InFlightHash();
    InFlightHash(const InFlightHash&) = delete;
    InFlightHash& operator=(const InFlightHash&) = delete;

    static bool isHashing(const QString& path);

    // A number that changes at every progress; read it before looking.
    static std::uint64_t progress();
    static void noteProgress();
    // Sleeps until progress after `seen`, or for at most `limit`.
    static void waitForProgress(std::uint64_t seen, std::chrono::nanoseconds limit);

private:
    QString path_;
};

}  // namespace tavrisk
