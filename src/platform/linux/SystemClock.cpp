#include "platform/Clock.h"

#include <atomic>
#include <chrono>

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
};

const SystemClock systemClock;
std::atomic<const Clock*> current{&systemClock};

}  // namespace

const Clock& clock() { return *current.load(std::memory_order_acquire); }

void setClock(const Clock* replacement) {
    current.store(replacement ? replacement : &systemClock, std::memory_order_release);
}

}  // namespace tavrisk
