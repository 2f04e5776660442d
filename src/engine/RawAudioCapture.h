// Sound input: reads one FFmpeg audio input, decodes its packets and queues
// the samples as timestamped chunks; the timestamp of the chunk last taken is
// the clock the encoder schedules video by.
#pragma once

#include "engine/ReaderWakeup.h"

#include "engine/AudioChunk.h"
#include "engine/EncoderSources.h"
#include "engine/SoundClock.h"
#include "engine/WorkerThread.h"

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrisk {

class ReaderWakeup;
class RecordingClock;

class RawAudioCapture : public SoundFeed, public std::enable_shared_from_this<RawAudioCapture> {
public:
    RawAudioCapture();
    ~RawAudioCapture() override;
    RawAudioCapture(const RawAudioCapture&) = delete;
    RawAudioCapture& operator=(const RawAudioCapture&) = delete;

    // 0 on success, -1 on a failure (logged).
    int open(const QByteArray& formatName, const QByteArray& deviceName);
    // True when the sound server says the source captures, or when the
    // device delivered its stream information and one packet within 600 ms.
    // The test reads on the thread "audio-probe", owned here; a read still
    // waiting at the deadline is broken off and joined, so the call returns
    // within about 600 ms and the object is only good for dropping after a
    // failed test.
    bool probe();
    void run();
    // Life: open -> probe -> start (the controller's thread; run on the
    // thread "audio-capture", owned here) -> requestStop() (any thread) ->
    // join, by the one thread that was handed this input to stop it, never
    // by two at once.  The destructor joins as well, so call requestStop()
    // before the last owner lets go.
    // join() after requestStop() returns promptly even when the device sends
    // nothing: a read that does not end by itself is broken off.
    void start();
    void join();
    bool started() const;  // its thread was started and not yet joined

    // The clock the chunks are stamped by, shared with the screen input
    // (before start()).  The sound's time line restarts at the next chunk.
    void setClock(std::shared_ptr<RecordingClock> clock);
    void resume();
    AudioChunk pop() override;
    void clearFrames();
    // Capture time (recording clock, ms) of the sample `samplesAfter` samples
    // after a chunk's first sample, with the best estimate known now.
    double capturedAtMs(const SoundMark& mark, std::int64_t samplesAfter) const override;
    // Woken at every queued chunk (the encoder that reads now).
    void setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) override;

    AudioFormat audioFormat() const override;   // valid after a successful open()
    std::size_t queuedChunks() const override;
    // Steady time (ns) of the last chunk queued, sound or the silence this
    // input puts in for a device that fails.
    std::int64_t lastQueuedTime() const override;
    std::int64_t droppedChunks() const override;  // running total

    // The controller's calls (any thread); each wakes the capture loop
    // where it waits out a pause or a failing device.
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const override { return stopRequested_; }
    void pause() { paused_ = true; }
    // A disabled input records nothing (its loop returns at once); before start().
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    // The stamp of the chunk taken last (recording clock, ms).
    std::int64_t audioClockMs() const { return audioClockMs_; }
    // When the device last delivered sound (steady ns).
    std::int64_t lastDataTime() const { return lastDataTime_; }

private:
    std::shared_ptr<ReaderWakeup> flagsChanged_ = std::make_shared<ReaderWakeup>();
    WakingFlag stopRequested_{flagsChanged_};
    WakingFlag paused_{flagsChanged_};
    std::atomic<bool> enabled_{true};
    std::atomic<std::int64_t> audioClockMs_{0};
    std::atomic<std::int64_t> lastDataTime_{0};  // steady clock, ns

    struct Impl;
    std::unique_ptr<Impl> impl_;
    LoopThread runThread_;
    std::mutex probeThreadLock_;
    WorkerThread probeThread_;
    void joinProbe();
    void cutOffProbe();
    void breakOffReads();
    void capture();
    // FFmpeg's interrupt callback: a stop, a cut-off or the probe's deadline.
    static int interrupted(void* opaque);
};

}  // namespace tavrisk
