/*
 * Returns one process-wide mutex, built on first call, shared by all callers.
 */
#include "platform/ConnectionOpening.h"

namespace tavrisk {

std::mutex& connectionOpeningLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace tavrisk
