// Screen input: reads an FFmpeg input device, decodes, optionally filters,
// converts to planar YUV 4:2:0, cuts out the recorded region and keeps the
// frames in a small time-ordered queue for the encoder.
#pragma once

#include "engine/EncoderSources.h"
#include "engine/ReaderWakeup.h"
#include "engine/RegionClamp.h"
#include "engine/VideoFrameView.h"

#include "engine/WorkerThread.h"

#include <chrono>
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrisk {

struct VideoQueueStats;
class RecordingClock;
class ReaderWakeup;

class RawVideoCapture : public PictureFeed {
public:
    RawVideoCapture();
    ~RawVideoCapture() override;
    RawVideoCapture(const RawVideoCapture&) = delete;
    RawVideoCapture& operator=(const RawVideoCapture&) = delete;

    // 0 on success, -1 on a failure (logged).
    int open(const QByteArray& formatName, const QByteArray& deviceName, int width, int height,
             int x, int y, int frameRate);
    // 0 when a filter graph is active, -1 for an empty description or a failure.
    int initFilter(const QString& description);
    // The capture loop; returns once requestStop() was called.
    void run();
    // Life: open, start (the controller's thread; run on the thread
    // "video-capture", owned here) -> requestStop() (any thread) -> join, by
    // the one thread that was handed this input to stop it (a stop's or a
    // restart's finishing thread), never by two at once.  The destructor
    // joins as well, so call requestStop() before the last owner lets go.
    void start();
    void join();
    bool started() const;  // its thread was started and not yet joined
    // After requestStop(): whether the loop returned within `limit`; one
    // that waits on a display that does not answer does not.
    bool waitLoopEnded(std::chrono::milliseconds limit);
    // From any thread: ends the read the loop waits in (a frozen display),
    // so that the loop sees its stop flag.
    void breakOffRead();

    // The clock the pictures are stamped by, shared with the sound input
    // (before start()).
    void setClock(std::shared_ptr<RecordingClock> clock);
    void resume();
    // The picture for the target time.
    VideoFrameView pop(std::int64_t targetMs) override;
    // Whether a frame stamped after the target is queued, so that pop() for
    // the target hands out the frame that was on screen then.
    bool hasFrameAfter(std::int64_t targetMs) const override;
    // The stamp of the oldest queued frame, if any.
    std::optional<std::int64_t> oldestFrameStamp() const override;
    // Woken at every queued frame (the encoder that reads now).
    void setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) override;
    void clearFrames();

    int frameRate() const override;
    int regionWidth() const override;
    int regionHeight() const override;
    int regionX() const;
    int regionY() const;
    int inputWidth() const;    // the decoder's picture, rounded down to even
    int inputHeight() const;
    bool wholeFrame() const;   // the region is the whole input picture
    // Where the recorded region lies in the pictures a filter is given: the
    // whole picture for a source that grabs the region alone, the region's
    // place in the screen's picture for one that grabs it all.  Watermark
    // positions are taken from it.
    CaptureRegion filteredRegion() const;
    std::size_t queuedFrames() const override;
    // Running totals: frames captured, dropped by the queue, repeated by pop.
    VideoQueueStats queueStats() const override;
    // Which screen input reads the picture ("x11shm", "x11grab", ...); empty once let go.
    QByteArray sourceKind() const;

    // The controller's calls (any thread); each wakes the capture loop
    // where it waits out a pause or a failing device.
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    void pause() { paused_ = true; }
    // When the last picture was queued (steady ns).
    std::int64_t lastFrameTime() const override { return lastFrameTime_; }
    // Part of the recorded area is not on the screen any more.
    bool areaOffScreen() const { return areaOffScreen_; }

private:
    std::shared_ptr<ReaderWakeup> flagsChanged_ = std::make_shared<ReaderWakeup>();
    WakingFlag stopRequested_{flagsChanged_};
    WakingFlag paused_{flagsChanged_};
    std::atomic<std::int64_t> lastFrameTime_{0};  // steady clock, ns
    // Set and cleared by the capture loop.
    std::atomic<bool> areaOffScreen_{false};

    struct Impl;
    std::unique_ptr<Impl> impl_;
    LoopThread runThread_;
};

}  // namespace tavrisk
