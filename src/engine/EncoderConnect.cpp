#include "engine/EncoderConnect.h"

#include "engine/Encoder.h"

namespace tavrisk {

EncoderConnect::EncoderConnect(std::shared_ptr<Encoder> encoder, std::function<void()> done)
    : encoder_(std::move(encoder)), done_(std::move(done)), thread_("connect", [this] { attempt(); }) {
    // No thread for the attempt (out of memory): it failed at once.
    if (!thread_.running()) {
        finished_ = true;
        if (done_)
            done_();
    }
}

EncoderConnect::~EncoderConnect() {
    encoder_->cancelOpen();
    thread_.join();
}

void EncoderConnect::attempt() {
    opened_ = encoder_->open() == 0;
    finished_ = true;
    if (done_)
        done_();
}

}  // namespace tavrisk
