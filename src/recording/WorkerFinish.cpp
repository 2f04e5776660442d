#include "recording/WorkerFinish.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"

#include <chrono>

namespace tavrisk {
namespace {

constexpr auto kTrailerWait = std::chrono::seconds(10);
constexpr auto kAbruptGrace = std::chrono::milliseconds(500);
constexpr auto kInputAnswer = std::chrono::milliseconds(1000);

void clearQueues(const std::shared_ptr<RawVideoCapture>& video, const std::shared_ptr<RawAudioCapture>& audio) {
    if (video)
        video->clearFrames();
    if (audio)
        audio->clearFrames();
}

// Whoever started the run learns which file is not what it should be: the
// run log, standard error and the exit status.
bool tellIfUnfinished(const Encoder& encoder) {
    if (!encoder.writesFile() || encoder.outputComplete())
        return true;
    const OutputFault fault = encoder.outputFault();
    QString why = QString::fromUtf8(outputFaultText(fault));
    if (fault == OutputFault::None)
        why = encoder.encoderFailed()  ? QStringLiteral("the encoder failed")
              : encoder.outputClosed() ? QStringLiteral("no picture in it")
                                       : QStringLiteral("trailer not written");
    logLine(kError, "视频文件未能正常结束: ", encoder.outputPath(), " (", why, ")");
    noteRunFailure(QString::fromUtf8("视频文件未能正常结束: ") + encoder.outputPath() + " (" + why + ")");
    return false;
}

void stopAll(const std::shared_ptr<RawVideoCapture>& video, const std::shared_ptr<RawAudioCapture>& audio,
             const std::shared_ptr<Encoder>& encoder) {
    if (encoder)
        encoder->requestStop();
    if (video)
        video->requestStop();
    if (audio)
        audio->requestStop();
}

}  // namespace

bool finishWorkers(bool abrupt, const std::shared_ptr<RawVideoCapture>& video,
                   const std::shared_ptr<RawAudioCapture>& audio, const std::shared_ptr<Encoder>& encoder,
                   bool joinInputs) {
    if (abrupt) {
        stopAll(video, audio, encoder);
        // A stalled encoder gets half a second; one that ends sooner is not
        // waited for longer.
        if (encoder)
            encoder->finish(kAbruptGrace);
        clearQueues(video, audio);
    } else if (encoder && !encoder->finish(kTrailerWait)) {
        clearQueues(video, audio);
    }
    // Whoever stops a worker joins its thread.  A loop that returns after
    // its stop flag lets these end within one read.
    if (encoder)
        encoder->join();
    if (joinInputs && video) {
        // A frozen display holds the screen input in its read: the stop
        // does not wait for the display to come back.
        if (!video->waitLoopEnded(kInputAnswer)) {
            logLine(kError, "屏幕输入没有响应, 中断读取");
            video->breakOffRead();
        }
        video->join();
    }
    if (joinInputs && audio)
        audio->join();
    return !encoder || tellIfUnfinished(*encoder);
}

void dropWorkers(const std::shared_ptr<RawVideoCapture>& video, const std::shared_ptr<RawAudioCapture>& audio,
                 const std::shared_ptr<Encoder>& encoder) {
    stopAll(video, audio, encoder);
    if (encoder)
        encoder->join();
    if (video)
        video->join();
    if (audio)
        audio->join();
    clearQueues(video, audio);
}

}  // namespace tavrisk
