// Opens a stream's encoder on a thread of its own: reaching a server can
// take seconds (one that accepts and never answers, up to the encoder's
// connect bound), which the GUI thread must not wait out.
//
// Life: the controller constructs it with a new encoder and what to run once
// the attempt is over (on the "connect" thread: it only posts to the
// controller's thread) -> opened() from then on -> the destructor breaks off
// an attempt still under way and joins the thread.
#pragma once

#include "engine/WorkerThread.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tavrisk {

class Encoder;

class EncoderConnect {
public:
    EncoderConnect(std::shared_ptr<Encoder> encoder, std::function<void()> done);
    ~EncoderConnect();
    EncoderConnect(const EncoderConnect&) = delete;
    EncoderConnect& operator=(const EncoderConnect&) = delete;

    // The attempt is over (done has run or is running).
    bool finished() const { return finished_; }
    // Whether the encoder opened; meaningful once finished.
    bool opened() const { return opened_; }
    const std::shared_ptr<Encoder>& encoder() const { return encoder_; }

private:
    void attempt();

    std::shared_ptr<Encoder> encoder_;
    std::function<void()> done_;
    std::atomic<bool> opened_{false};
    std::atomic<bool> finished_{false};
    WorkerThread thread_;  // last: started once the fields above exist
};

}  // namespace tavrisk
