// The stall watchdog: a worker that has delivered nothing for more than 20
// whole seconds, or an encoder that gave up on a write, gets the recording
// restarted into a new file or connection.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"

namespace tavrisk {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kMaxIdleSeconds = 20;

// Whole seconds, so 20.9 s of silence is still "20" and not a stall.
bool idleTooLong(std::int64_t lastActivityNs, std::int64_t nowNs) {
    return (nowNs - lastActivityNs) / kNsPerSecond > kMaxIdleSeconds;
}

}  // namespace

bool RecordingSession::checkStall() {
    // New workers of a switch are left alone until they have settled.
    if (switching)
        return false;
    const std::int64_t now = steadyNowNs();
    if (encoder && (encoder->stopRequested || idleTooLong(encoder->lastWriteTime, now))) {
        logLine(kError, "编码线程阻塞");
        return true;
    }
    if (videoInput && idleTooLong(videoInput->lastFrameTime, now)) {
        logLine(kError, "视频捕获线程阻塞");
        return true;
    }
    if (audioEnabled && audioInput && idleTooLong(audioInput->lastDataTime, now)) {
        logLine(kError, "音频捕获线程阻塞");
        return true;
    }
    return false;
}

}  // namespace tavrisk
