// A program that installs the crash reports as the real one does and then
// faults on purpose: crash_child DATA_DIR main|worker|starved FAULT THREAD_NAME [AT_MS].
// The fault runs on the main thread or on a worker started by the program's
// own thread wrapper, or on a thread that prepares for reports only once the
// process has run out of memory ("starved": it gets no handler stack then,
// but must live on); with AT_MS (milliseconds since the epoch) not before
// that moment, so that several children can fault at one time.
#include "../support/AddressSpaceLimit.h"
#include "app/CrashReport.h"
#include "engine/WorkerThread.h"
#include "platform/CrashHandler.h"
#include "platform/ThreadName.h"

#include <glib.h>
#include <pulse/xmalloc.h>

#include <QString>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {

volatile int zero = 0;
volatile int dividend = 1000;
volatile int sink = 0;
volatile int neverReached = -1;  // keeps the recursion from being proven endless

__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth == neverReached)
        return 0;
    return recurse(depth + 1) + frame[0];
}

// A page of a file cut short under its mapping.
void busError() {
    char path[] = "/tmp/crash_child_XXXXXX";
    const int fd = mkstemp(path);
    unlink(path);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        std::abort();
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (ftruncate(fd, 0) != 0)
        std::abort();
    page[0] = 1;
}

// An address-space limit (ulimit -v) this much above what the process holds.
void allowOnly(std::size_t moreBytes) {
    const std::size_t inUse = tavrisk::test::addressSpaceInUse();
    if (inUse == 0)
        std::abort();
    tavrisk::test::limitAddressSpaceAbove(inUse, moreBytes);
}

constexpr std::size_t kTooMuch = 64u << 20;  // within what the libraries would ask for at once

// Takes every byte malloc can still get.  The blocks are chained and never
// freed; the chain's head is volatile so that the allocations stay.
void* volatile exhausted = nullptr;

void exhaustMemory() {
    allowOnly(0);
    for (std::size_t size : {std::size_t(1) << 20, std::size_t(65536), std::size_t(4096), std::size_t(256),
                             std::size_t(32), std::size_t(16)})
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = exhausted;
            exhausted = block;
        }
}

void waitUntil(long long epochMs) {
    timespec at{};
    at.tv_sec = time_t(epochMs / 1000);
    at.tv_nsec = long(epochMs % 1000) * 1000000L;
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

void fault(const std::string& kind) {
    if (kind == "segv")
        *static_cast<volatile int*>(nullptr) = 1;
    else if (kind == "bus")
        busError();
    else if (kind == "fpe")
        sink = dividend / zero;
    else if (kind == "ill")
        __builtin_trap();
    else if (kind == "abort")
        std::abort();
    else if (kind == "overflow")
        sink = recurse(0);
    else if (kind == "soundoom") {
        allowOnly(kTooMuch / 2);
        sink = pa_xmalloc(kTooMuch) != nullptr;
    } else if (kind == "gliboom") {
        allowOnly(kTooMuch / 2);
        sink = g_malloc(kTooMuch) != nullptr;
    }
    std::fprintf(stderr, "crash_child: no fault happened\n");
    std::exit(3);
}

}  // namespace

int main(int argc, char* argv[]) {
    tavrisk::installCrashReports();
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: crash_child DATA_DIR main|worker|starved FAULT THREAD_NAME [AT_MS]\n");
        return 2;
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the report is what the tests look at
    tavrisk::sendCrashReportsTo(QString::fromLocal8Bit(argv[1]));
    const std::string kind = argv[3];
    if (argc == 6)
        waitUntil(std::atoll(argv[5]));
    if (std::strcmp(argv[2], "worker") == 0) {
        tavrisk::WorkerThread worker(argv[4], [kind] { fault(kind); });
        worker.join();
    } else if (std::strcmp(argv[2], "starved") == 0) {
        const std::string name = argv[4];
        std::thread starved([kind, name] {
            tavrisk::nameCurrentThread(name.c_str());
            exhaustMemory();
            tavrisk::prepareThreadForCrashReports();
            fault(kind);
        });
        starved.join();
    } else {
        tavrisk::nameCurrentThread(argv[4]);
        fault(kind);
    }
    return 3;
}
