// Encoder and muxer: H.264 and AAC into the container named by the file's
// extension, or FLV to an RTMP address.  Sound drives the schedule; each video
// frame is the one the screen input captured at the current sound time.
#pragma once

#include "base/OutputMode.h"
#include "engine/ReaderWakeup.h"
#include "engine/WorkerThread.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tavrisk {

class RawVideoCapture;
class RawAudioCapture;
enum class OutputFault;

class Encoder {
    // Queued sound, queued frames and the flags below wake the encoding loop.
    std::shared_ptr<ReaderWakeup> wakeup_ = std::make_shared<ReaderWakeup>();

public:
    Encoder(std::shared_ptr<RawVideoCapture> video, std::shared_ptr<RawAudioCapture> audio,
            const QByteArray& filePath, const QByteArray& rtmpAddress, OutputMode outputMode);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void setQuality(int quality);   // bit rate = 750000 + 50000 * quality
    int videoBitRate() const;
    int open();                     // 0 or -1
    // From any thread: a connection open() is still making gives up at once.
    void cancelOpen();
    void run();                     // ends with writeTrailer()
    // Life: construct -> open -> start (run on the thread "encoder", owned
    // here) -> requestStop() -> waitFinished -> join, by the finishing
    // thread of the stop or split that closes this file.
    void start();
    bool started() const;  // its thread runs (or ran)
    void join();
    // Waits until the trailer is written (finished), at most `limit`;
    // returns whether it was.
    bool waitFinished(std::chrono::nanoseconds limit);
    void resume();
    void writeTrailer();            // only the first call does anything
    // The end of this file: the loop is told to stop, drains what is queued
    // and closes the output; after `limit` the output is closed as it is.
    // Returns whether the loop finished by itself within the limit.
    bool finish(std::chrono::nanoseconds limit);

    // What became of the file (file mode): a fault seen while writing, and
    // whether the trailer and every byte reached it once finished.
    OutputFault outputFault() const;
    // Closed whole, with every picture it was given.
    bool outputComplete() const;
    std::int64_t refusedPictures() const;
    // open() failed because something already had the file's name.
    bool outputNameTaken() const;
    int fileError() const;  // errno of a file open() could not create, else 0
    bool writesFile() const;  // file mode with its file created
    QString outputPath() const;
    // An input has stalled and the file goes on without it: silence in
    // place of its sound, its last picture again in place of the screen.
    bool fillingSound() const;
    bool repeatingPicture() const;

    // The controller's calls (any thread): the loop drains what is queued
    // and ends; pause() holds it until resume().
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    void pause() { paused_ = true; }
    // The trailer is written (or was never to be).
    bool finished() const { return finished_; }
    // The recording clock at this file's start; before start().
    void setBaseTimeMs(std::int64_t ms) { baseTimeMs_ = ms; }
    // When the last packet was written (steady ns): moves once the first
    // frame is in the file.
    std::int64_t lastWriteTime() const { return lastWriteTime_; }

private:
    WakingFlag stopRequested_{wakeup_};
    WakingFlag paused_{wakeup_};
    std::atomic<bool> finished_{false};
    std::atomic<std::int64_t> baseTimeMs_{0};
    std::atomic<std::int64_t> lastWriteTime_{0};  // steady clock, ns

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::mutex finishedLock_;
    std::condition_variable finishedChanged_;
    LoopThread runThread_;
};

}  // namespace tavrisk
