// A teardown bounded as the program bounds its own:
//   bounded_exit_child threads|starved hang|quick
// "starved" first limits the address space so that no thread can start;
// "hang" never ends the teardown, "quick" ends it at once and then outlives
// the bound.  The bound's status is 7.
#include "../support/AddressSpaceLimit.h"
#include "platform/BoundedExit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr auto kLimit = std::chrono::milliseconds(300);

// Room for small allocations, none for a thread's stack.
bool starveThreads() {
    if (!tavrisk::test::limitAddressSpaceAbove(tavrisk::test::addressSpaceInUse(), 1u << 20))
        return false;
    try {
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error&) {
        return true;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bounded_exit_child threads|starved hang|quick\n");
        return 2;
    }
    if (std::strcmp(argv[1], "starved") == 0 && !starveThreads()) {
        std::fprintf(stderr, "bounded_exit_child: threads still start\n");
        return 3;
    }
    {
        tavrisk::BoundedExit bound;
        bound.arm(7, kLimit);
        if (std::strcmp(argv[2], "hang") == 0)
            for (;;)
                pause();
    }
    // The bound ended with the teardown: it must not end the process later.
    usleep(useconds_t(std::chrono::microseconds(kLimit * 3).count()));
    return 0;
}
