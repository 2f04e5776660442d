/*
 * Runs a one-connection TCP relay on the loopback interface in a background thread. It accepts a
 * single client on a kernel-chosen port, connects to the server port, and copies bytes both ways
 * until stall() stops it reading from the client. A self-pipe wakes the thread's poll whenever
 * stall() or the destructor changes an atomic flag, so the change takes effect without waiting for
 * traffic. Once that connection ends the thread returns and no further client is accepted.
 */
#include "StallingRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavrisk::test {
namespace {

// Size of each copy buffer and the receive buffer asked for, kept small so a stalled client's
// writes fill the socket quickly.
constexpr int kSocketBytes = 4096;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

StallingRelay::StallingRelay(int serverPort) : serverPort_(serverPort) {
    int pipeEnds[2];
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("relay: no socket");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // Accepted connections inherit the small receive buffer.
    const int bytes = kSocketBytes;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("relay: cannot listen");
    port_ = ntohs(address.sin_port);
    // The thread starts last, so every field it reads is already set.
    thread_ = std::thread([this] { relay(); });
}

StallingRelay::~StallingRelay() {
    // ending_ is set before the wake-up, so the thread sees it as soon as its poll returns,
    // whether it is still waiting for a client or already relaying.
    ending_ = true;
    wake();
    thread_.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void StallingRelay::stall() {
    stalled_ = true;
    wake();
}

void StallingRelay::wake() {
    const char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);
}

// Copies what one side has ready to the other; false once either is closed.
bool StallingRelay::pass(int from, int to) {
    char buffer[kSocketBytes];
    // 0 is end of file and a negative value an error; either ends the connection.
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    for (ssize_t sent = 0; sent < got;) {
        // send may take only part of the buffer, so the loop goes on from the offset; MSG_NOSIGNAL
        // makes a closed peer an error return instead of SIGPIPE.
        const ssize_t n = ::send(to, buffer + sent, std::size_t(got - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void StallingRelay::relay() {
    pollfd waiting[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // A stall() before any client arrives also wakes this poll; since ending_ is not set, accept4
    // then blocks until the client connects.
    if (::poll(waiting, 2, -1) <= 0 || ending_)
        return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(serverPort_);
    bool open = client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    while (open && !ending_) {
        char drained[64];
        // While stalled the client is polled with no events, so only its hang-ups and errors are
        // reported and its unread bytes stay in the small receive buffer.
        pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {server, POLLIN, 0}, {client, short(stalled_ ? 0 : POLLIN), 0}};
        if (::poll(fds, 3, -1) < 0)
            break;
        // Drains the wake-up bytes so the next poll does not return at once.
        if (fds[0].revents)
            (void)!::read(wakeRead_, drained, sizeof drained);
        if (fds[1].revents)
            open = pass(server, client);
        if (fds[2].revents & (POLLHUP | POLLERR))
            break;  // the client is gone
        // stalled_ is read again because stall() may have been called while this poll was waiting.
        if (open && fds[2].revents && !stalled_)
            open = pass(client, server);
    }
    if (client >= 0)
        ::close(client);
    if (server >= 0)
        ::close(server);
}

}  // namespace tavrisk::test
