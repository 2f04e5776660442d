// A TCP relay on 127.0.0.1 in front of a server: it passes bytes both ways
// until stall(), and from then on takes nothing more from its client while
// keeping the connection open, as a hung server or a dead link does.  Its
// sockets hold only a few kilobytes, so the client's writes soon block.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace tavrisk::test {

class StallingRelay {
public:
    explicit StallingRelay(int serverPort);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    int port() const { return port_; }
    void stall();

private:
    void relay();
    bool pass(int from, int to);
    void wake();

    int serverPort_;
    int port_ = 0;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> ending_{false};
    std::thread thread_;  // started last, joined by the destructor
};

}  // namespace tavrisk::test
