// For the helper programs that must run short of memory on purpose: an
// address-space limit (ulimit -v) a given amount above what the process
// holds right now.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace tavrisk::test {

// Bytes of address space the process holds; 0 when /proc does not say.
inline std::size_t addressSpaceInUse() {
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

// False when the limit could not be set.
inline bool limitAddressSpaceAbove(std::size_t inUse, std::size_t moreBytes) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = inUse + moreBytes;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace tavrisk::test
