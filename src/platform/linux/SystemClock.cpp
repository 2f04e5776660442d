#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace tavrisk {
namespace {

class SystemClock final : public Clock {
public:
    std::int64_t steadyNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    QDateTime wallNow() const override { return QDateTime::currentDateTime(); }
    std::int64_t bootNs() const override {
        timespec now{};
        if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
            return steadyNs();
        return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
};

const SystemClock systemClock;
std::atomic<const Clock*> current{&systemClock};

}  // namespace

const Clock& clock() { return *current.load(std::memory_order_acquire); }

void setClock(const Clock* replacement) {
    current.store(replacement ? replacement : &systemClock, std::memory_order_release);
}

}  // namespace tavrisk
