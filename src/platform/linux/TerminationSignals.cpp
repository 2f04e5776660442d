#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavrisk {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int wakeRead = -1;
int wakeWrite = -1;
std::atomic<int> received{0};

void onSignal(int signalNumber) {
    // Only async-signal-safe calls here.
    if (received.fetch_add(1) >= 2) {
        // The third: the user insists; end as the signal itself would.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

bool terminationSignalled() { return received.load() > 0; }

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // without the pipe the signals keep their default action
    wakeRead = fds[0];
    wakeWrite = fds[1];

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) {
        // A signal ignored by whoever started us stays ignored: nohup keeps
        // SIGHUP away, a shell keeps Ctrl+C away from a background job.
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
        installed_ |= 1u << s;
    }
}

void TerminationSignals::startDelivery() {
    if (wakeRead < 0 || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
    if (wakeRead < 0)
        return;
    for (int s : kSignals)
        if (installed_ & (1u << s))
            ::signal(s, SIG_DFL);
    notifier_.reset();
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(wakeRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (++requestsSeen_ == 1)
                emit quitRequested(bytes[i]);
            else
                emit repeatIgnored(bytes[i]);
        }
    }
}

}  // namespace tavrisk
