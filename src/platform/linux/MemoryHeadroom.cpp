#include "platform/MemoryHeadroom.h"

#include <sys/mman.h>

namespace tavrisk {

// An inaccessible mapping costs address space and nothing else: it commits
// no memory and is gone again at once.
bool memoryHeadroom(std::size_t bytes) {
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    munmap(probe, bytes);
    return true;
}

}  // namespace tavrisk
