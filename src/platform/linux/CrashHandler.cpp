// The fatal-signal handler.  Between the signal and the end of the process
// only async-signal-safe calls are made: open, read, write, fsync, link,
// unlink, close, clock_gettime, sigaction, raise, and glibc's backtrace and
// backtrace_symbols_fd once the unwinder was loaded at install time.
#include "platform/CrashHandler.h"

#include "platform/CrashReportText.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tavrisk {
namespace {

// The faults, and the signals libraries end the process with when they
// give up: abort (libdbus, the C++ runtime, glibc itself), SIGQUIT (the
// PulseAudio client library out of memory), SIGTRAP (GLib's fatal errors,
// among them a failed g_malloc) and SIGSYS (a system call a filter forbids).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
constexpr std::size_t kPathCapacity = 4096;  // PATH_MAX on Linux, terminator included
constexpr std::size_t kHandlerStackSize = 128 * 1024;

// Two prefix buffers: a new prefix is written into the one not in use and
// then published, so a fault meanwhile reads a whole one.
char prefixes[2][kPathCapacity];
std::atomic<int> publishedPrefix{-1};
// Local time minus UTC, taken at install: localtime_r may lock.
long utcOffsetSeconds = 0;
// The thread that writes the report; others that fault meanwhile wait for
// it to end the process.
std::atomic<long> reportingThread{0};

long currentThreadId() { return long(syscall(SYS_gettid)); }

// A write that carries on after a short write or an interruption.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void writeText(int fd, const FixedText& text) { writeAll(fd, text.text(), text.size()); }

// Reads up to capacity - 1 bytes of a small file; empty when unreadable.
std::size_t readSmallFile(const char* path, char* buffer, std::size_t capacity) {
    buffer[0] = '\0';
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t size = 0;
    while (size + 1 < capacity) {
        const ssize_t n = read(fd, buffer + size, capacity - 1 - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    close(fd);
    buffer[size] = '\0';
    return size;
}

// IsDebuggerPresent: the kernel names the tracing process, 0 when none.
bool tracerAttached() {
    char status[8192];
    readSmallFile("/proc/self/status", status, sizeof status);
    const char* line = std::strstr(status, "TracerPid:");
    if (!line)
        return false;
    for (const char* p = line + 10; *p != '\0' && *p != '\n'; ++p)
        if (*p >= '1' && *p <= '9')
            return true;
    return false;
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

void writeRegisters(int fd, const void* context) {
    char buffer[256];
    FixedText line(buffer, sizeof buffer);
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc) {
        writeAll(fd, "registers: none\n", 16);
        return;
    }
    writeAll(fd, "registers:\n", 11);
#if defined(__x86_64__)
    static const char* const kNames[NGREG] = {"r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
                                              "rdi", "rsi", "rbp", "rbx", "rdx", "rax", "rcx", "rsp",
                                              "rip", "eflags", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    for (int i = 0; i < NGREG; ++i) {
        line.clear();
        line.append("  ").append(kNames[i]).append(" ").appendHex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[i])).append("\n");
        writeText(fd, line);
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        line.clear();
        line.append("  x").appendDecimal(unsigned(i)).append(" ").appendHex(uc->uc_mcontext.regs[i]).append("\n");
        writeText(fd, line);
    }
    line.clear();
    line.append("  sp ").appendHex(uc->uc_mcontext.sp).append("\n  pc ").appendHex(uc->uc_mcontext.pc);
    line.append("\n  pstate ").appendHex(uc->uc_mcontext.pstate).append("\n");
    writeText(fd, line);
#else
    writeAll(fd, "  (not known on this processor)\n", 32);
#endif
}

void writeHeader(int fd, int signalNumber, const siginfo_t* info, long threadId) {
    char buffer[512];
    FixedText text(buffer, sizeof buffer);
    char threadName[64];
    const std::size_t nameLength = readSmallFile("/proc/thread-self/comm", threadName, sizeof threadName);
    text.append("crash report\nprocess id: ").appendDecimal(unsigned(getpid()));
    text.append("\nsignal: ").appendDecimal(unsigned(signalNumber)).append(" (").append(signalName(signalNumber));
    text.append(")\nsignal code: ").appendSigned(info ? info->si_code : 0);
    text.append("\nfault address: ").appendHex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0);
    text.append("\nthread id: ").appendDecimal(static_cast<unsigned long long>(threadId));
    text.append("\nthread name: ");
    // The kernel ends the name with a line feed.
    text.append(threadName, nameLength > 0 && threadName[nameLength - 1] == '\n' ? nameLength - 1 : nameLength);
    text.append("\n");
    writeText(fd, text);
}

void writeBacktrace(int fd) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    writeAll(fd, "backtrace:\n", 11);
    backtrace_symbols_fd(frames, count, fd);
}

void copyMaps(int fd) {
    writeAll(fd, "maps:\n", 6);
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(maps, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, buffer, std::size_t(n));
    }
    close(maps);
}

// Makes the new name survive a power cut as well.
void syncFolderOf(const char* path) {
    char folder[kPathCapacity];
    FixedText text(folder, sizeof folder);
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return;
    text.append(path, std::size_t(slash - path + 1));
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Returns 1 when a report was written, -1 otherwise.  The report is written
// whole under a temporary name and linked into place only when nothing has
// its name yet, so it never replaces an earlier one or follows a link.
int writeCrashDump(int signalNumber, const siginfo_t* info, const void* context, long threadId) {
    const int prefixIndex = publishedPrefix.load();
    if (prefixIndex < 0)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char finalName[kPathCapacity];
    FixedText name(finalName, sizeof finalName);
    if (!buildCrashReportName(name, prefixes[prefixIndex], civilTimeFromSeconds(now.tv_sec + utcOffsetSeconds)))
        return -1;
    char partName[kPathCapacity];
    FixedText part(partName, sizeof partName);
    part.append(finalName).append(".").appendDecimal(static_cast<unsigned long long>(threadId)).append(".part");
    if (part.overflowed())
        return -1;
    const int fd = open(partName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    writeHeader(fd, signalNumber, info, threadId);
    writeRegisters(fd, context);
    writeBacktrace(fd);
    copyMaps(fd);
    const bool synced = fsync(fd) == 0;
    close(fd);
    const bool placed = synced && link(partName, finalName) == 0;
    unlink(partName);
    if (!placed)
        return -1;
    syncFolderOf(finalName);
    return 1;
}

// The fault's own action from here on: when the handler returns, the pending
// signal (or the faulting instruction, run again) ends the process.
void resumeDefaultAction(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    raise(signalNumber);
}

void onFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const long threadId = currentThreadId();
    long idle = 0;
    if (!reportingThread.compare_exchange_strong(idle, threadId)) {
        if (idle != threadId)
            for (;;)
                pause();  // the reporting thread ends the process
        resumeDefaultAction(signalNumber);  // a fault while reporting
        return;
    }
    if (!tracerAttached())
        writeCrashDump(signalNumber, info, context, threadId);
    resumeDefaultAction(signalNumber);
    errno = savedErrno;
}

// Each thread's own handler stack, with a guard page below it, hangs on a
// thread key whose destructor releases it when the thread ends.  A key (made
// at install) rather than a thread_local object with a destructor: registering
// such a destructor allocates, and glibc ends the process when that fails, so
// every thread started short of memory would die preparing for a crash.  The
// key's slot in the thread is preallocated: setting it allocates nothing.
pthread_key_t handlerStackKey;
std::atomic<bool> handlerStackKeyMade{false};
std::size_t pageBytes = 0;
std::size_t handlerStackBytes = 0;  // without the guard page

void releaseHandlerStack(void* block) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(block, pageBytes + handlerStackBytes);
}

void settleHandlerStackSize() {
    pageBytes = std::size_t(sysconf(_SC_PAGESIZE));
    handlerStackBytes = kHandlerStackSize;
    const long minimum = sysconf(_SC_SIGSTKSZ);
    if (minimum > 0 && std::size_t(minimum) * 4 > handlerStackBytes)
        handlerStackBytes = (std::size_t(minimum) * 4 + pageBytes - 1) / pageBytes * pageBytes;
    if (pthread_key_create(&handlerStackKey, releaseHandlerStack) == 0)
        handlerStackKeyMade = true;
}

// Without a stack of its own the thread is still reported, only not a
// stack overflow.
void giveThreadAHandlerStack() {
    if (!handlerStackKeyMade || pthread_getspecific(handlerStackKey) != nullptr)
        return;
    void* block = mmap(nullptr, pageBytes + handlerStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (block == MAP_FAILED)
        return;
    mprotect(block, pageBytes, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(block) + pageBytes;
    stack.ss_size = handlerStackBytes;
    if (pthread_setspecific(handlerStackKey, block) != 0) {
        munmap(block, pageBytes + handlerStackBytes);
        return;
    }
    if (sigaltstack(&stack, nullptr) != 0) {
        pthread_setspecific(handlerStackKey, nullptr);
        munmap(block, pageBytes + handlerStackBytes);
    }
}

long localUtcOffset() {
    const time_t now = time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return local.tm_gmtoff;
}

}  // namespace

void prepareThreadForCrashReports() { giveThreadAHandlerStack(); }

void installCrashHandler() {
    tzset();
    utcOffsetSeconds = localUtcOffset();
    // The first backtrace loads the unwinder, which allocates; later ones,
    // inside the handler, do not.
    void* frame[1];
    backtrace(frame, 1);
    settleHandlerStackSize();
    giveThreadAHandlerStack();
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kFatalSignals)
        sigaction(signalNumber, &action, nullptr);
}

void setCrashReportPrefix(const QByteArray& pathPrefix) {
    const int next = publishedPrefix.load() == 0 ? 1 : 0;
    FixedText prefix(prefixes[next], kPathCapacity);
    prefix.append(pathPrefix.constData(), std::size_t(pathPrefix.size()));
    if (prefix.overflowed()) {
        publishedPrefix = -1;  // a cut-off folder name would put reports elsewhere
        return;
    }
    publishedPrefix = next;
}

}  // namespace tavrisk
