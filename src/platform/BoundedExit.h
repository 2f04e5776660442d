// The last step of a run is the toolkit's own teardown, which talks to the
// display (it wakes its event reader through the X server).  A display that
// hangs would hold the process there for as long as it hangs, after every
// file, report and log is closed.  Armed with the run's exit status, this
// ends the process with that status when the teardown takes too long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrisk {

class BoundedExit {
public:
    BoundedExit() = default;
    ~BoundedExit();  // the teardown is over: disarms and joins
    BoundedExit(const BoundedExit&) = delete;
    BoundedExit& operator=(const BoundedExit&) = delete;

    void arm(int status, std::chrono::milliseconds limit);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread watch_;
    bool timerArmed_ = false;  // no thread could start: the interval timer keeps the limit
};

}  // namespace tavrisk
