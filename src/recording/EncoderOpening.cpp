// The single place an encoder is constructed and opened, for a start, a
// split, a stall restart and a stream reconnection alike.
#include "recording/InputOpening.h"

#include "engine/Encoder.h"
#include "platform/Clock.h"
#include "recording/OutputFileName.h"

namespace tavrisk {

std::shared_ptr<Encoder> makeEncoder(const EncoderRequest& request) {
    auto encoder = std::make_shared<Encoder>(request.video, request.audio, request.path.toUtf8(),
                                             request.rtmpServer.toUtf8(), request.outputMode);
    encoder->setQuality(request.quality);
    encoder->setBaseTimeMs(request.baseTimeMs);
    return encoder;
}

std::shared_ptr<Encoder> openEncoder(EncoderRequest& request) {
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto encoder = makeEncoder(request);
        if (encoder->open() == 0)
            return encoder;
        request.fileError = encoder->fileError();
        // Another writer (a second instance on the same path) got there
        // first; its file is left alone.
        if (request.outputMode != OutputMode::File || !encoder->outputNameTaken())
            return nullptr;
        request.path = freeFileName(request.path, wallNow());
    }
    return nullptr;
}

}  // namespace tavrisk
