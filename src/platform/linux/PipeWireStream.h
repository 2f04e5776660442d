// One PipeWire video stream of a screen cast, read on PipeWire's own thread
// and handed over, newest picture first, to whoever waits for it.
#pragma once

#include "platform/ScreenCast.h"

#include <QString>

#include <chrono>
#include <memory>

namespace tavrisk {

class PipeWireStream {
public:
    // Takes the remote's descriptor in every case.  Null when the connection
    // cannot be made (why in `error`).
    static std::unique_ptr<PipeWireStream> connect(int remoteFd, unsigned node, QString* error);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Until the producer and this side agree on a picture format.
    bool waitForFormat(std::chrono::milliseconds timeout);
    int width() const;
    int height() const;
    CastPixelLayout layout() const;

    ScreenCast::Wait nextPicture(std::chrono::milliseconds timeout, CastPicture* picture);

    struct State;

private:
    PipeWireStream();
    std::unique_ptr<State> state_;
};

}  // namespace tavrisk
