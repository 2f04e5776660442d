// Opening the inputs and the encoder of a recording, apart from what anyone
// makes of the outcome.  These run on any thread and touch no window: a
// start opens them on the caller's thread, a stall restart on the
// recording's own.
#pragma once

#include "base/OutputMode.h"
#include "recording/RecordingSettings.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrisk {

class RawVideoCapture;
class RawAudioCapture;
class Encoder;

struct VideoOpening {
    enum class Outcome { Opened, DeviceFailed, FilterFailed };
    Outcome outcome = Outcome::DeviceFailed;
    std::shared_ptr<RawVideoCapture> input;  // also kept on failure, as before
    bool fellBack = false;                   // the second screen input took over
};

struct AudioOpening {
    bool enabled = false;  // a sound device is chosen and it answered the test
    bool failed = false;   // it answered, but opening it for the recording failed
    std::shared_ptr<RawAudioCapture> input;
};

// The filter text of the watermark the settings ask for, placed in `area`
// (where the recorded region lies in the pictures the input filters).
using WatermarkFilter = std::function<QString(const QRect& area)>;

// The watermark the settings ask for is laid over the opened input's
// pictures (a watermark that cannot be made fails, as a missing picture must).
VideoOpening openVideoInput(const QRect& rect, const RecordingSettings& settings, bool recordLayered,
                            const WatermarkFilter& watermarkFilter);
AudioOpening openAudioInput(const RecordingSettings& settings);

// What a new encoder writes: a file or a stream.
struct EncoderRequest {
    std::shared_ptr<RawVideoCapture> video;
    std::shared_ptr<RawAudioCapture> audio;  // empty without sound
    QString path;                            // file mode; may move to a free name
    QString rtmpServer;
    OutputMode outputMode = OutputMode::File;
    int quality = 0;
    std::int64_t baseTimeMs = 0;
    int fileError = 0;  // out: errno of a file that could not be created
};

// The one way an encoder is made: constructed, quality and time origin set,
// opened.  In file mode a name another writer took meanwhile moves the file
// to the next free name (request.path follows).  Empty on failure.
std::shared_ptr<Encoder> openEncoder(EncoderRequest& request);
// The same encoder, constructed and set up but not opened yet (a stream's
// is opened on a thread of its own).
std::shared_ptr<Encoder> makeEncoder(const EncoderRequest& request);

}  // namespace tavrisk
