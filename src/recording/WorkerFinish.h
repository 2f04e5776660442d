// The end of one file's workers: the encoder drains what is queued and
// closes its file, and whoever stopped the inputs joins them.
#pragma once

#include <memory>

namespace tavrisk {

class RawVideoCapture;
class RawAudioCapture;
class Encoder;

// Closes the encoder (waiting up to 10 s for its trailer; half a second when
// `abrupt`, for a stalled one) and joins its thread and, when `joinInputs`,
// the inputs' threads (a stop or a restart stops them; a split leaves them
// running into the next encoder).  Returns whether the file came out whole;
// one that did not is named in the run log and the run's outcome.
bool finishWorkers(bool abrupt, const std::shared_ptr<RawVideoCapture>& video,
                   const std::shared_ptr<RawAudioCapture>& audio, const std::shared_ptr<Encoder>& encoder,
                   bool joinInputs);

// Inputs of a start or a switch that failed: told to stop and joined, their
// queued frames freed.
void dropWorkers(const std::shared_ptr<RawVideoCapture>& video, const std::shared_ptr<RawAudioCapture>& audio,
                 const std::shared_ptr<Encoder>& encoder);

}  // namespace tavrisk
