// Encoder and muxer: H.264 and AAC into the container named by the file's
// extension, or FLV to an RTMP address.  Sound drives the schedule; each video
// frame is the one the screen input captured at the current sound time.
//
// Life, and who may call what:
//   construct, setQuality(), setBaseTimeMs(), open()
//       the controller, on the thread that opens it (GUI, connect, restart)
//   start()            the controller, once, after open(): the loop runs on
//                      the thread "encoder", owned here
//   pause(), resume(), requestStop()
//                      the controller, from any thread
//   finish(limit)      the one thread that closes this file (its finishing
//                      thread): the end of the stream.  The loop drains what
//                      is queued and only the loop writes the trailer.
//   join()             that same thread after finish(), or the destructor
//   cancelOpen()       any thread, while open() may be running
//   the rest           any thread; what they say of the file is final once
//                      finished() (at the latest after join()).
// run() is the loop itself: start()'s thread runs it, or a caller that gives
// it a thread of its own (and then joins that thread itself).
#pragma once

#include "base/OutputMode.h"
#include "engine/Locked.h"
#include "engine/ReaderWakeup.h"
// The encoder reads only what EncoderSources.h declares; these are here for
// callers that hand it the capture classes themselves and do not include
// them (the conversion needs the whole class).
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/WorkerThread.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tavrisk {

class PictureFeed;
class SoundFeed;
enum class OutputFault;

class Encoder {
    // Queued sound, queued frames and the flags below wake the encoding loop.
    std::shared_ptr<ReaderWakeup> wakeup_ = std::make_shared<ReaderWakeup>();

public:
    // The inputs it reads; no sound source records pictures alone.
    Encoder(std::shared_ptr<PictureFeed> video, std::shared_ptr<SoundFeed> audio, const QByteArray& filePath,
            const QByteArray& rtmpAddress, OutputMode outputMode);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void setQuality(int quality);   // bit rate = 750000 + 50000 * quality
    int videoBitRate() const;
    int open();                     // 0 or -1
    void cancelOpen();
    void start();
    bool started() const;  // its thread was started and not yet joined
    void join();
    void run();  // ends with the trailer written (or never to be)
    // Tells the loop to stop and waits until it has drained what is queued
    // and closed the output, at most `limit`; returns whether it did.  Past
    // the limit the output is given up: the loop stops draining, blocking
    // network writes return, and the loop closes what it has (a file is then
    // not reported complete unless its trailer still reached it).  An
    // encoder whose loop never ran closes its output here.
    bool finish(std::chrono::nanoseconds limit);

    // What became of the file (file mode): a fault seen while writing, and
    // whether the trailer and every byte reached it once finished.
    OutputFault outputFault() const;
    // Closed whole, with every picture it was given.
    bool outputComplete() const;
    // An encoder failed a frame, and the file ended before it.
    bool encoderFailed() const;
    // The trailer is written and the file closed, whether or not it holds
    // a picture.
    bool outputClosed() const;
    // open() failed because something already had the file's name.
    bool outputNameTaken() const;
    int fileError() const;  // errno of a file open() could not create, else 0
    bool writesFile() const;  // file mode with its file created
    QString outputPath() const;
    // An input has stalled and the file goes on without it: silence in
    // place of its sound, its last picture again in place of the screen.
    bool fillingSound() const;
    bool repeatingPicture() const;

    // The loop drains what is queued and ends; it sets this itself when a
    // write failed (it gave up on the output).
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    // pause() holds the loop until resume().
    void pause() { paused_ = true; }
    void resume();
    // The trailer is written (or was never to be).
    bool finished() const;
    // The recording clock at this file's start; before start().
    void setBaseTimeMs(std::int64_t ms) { baseTimeMs_ = ms; }
    // When the last packet was written (steady ns): moves once the first
    // frame is in the file.
    std::int64_t lastWriteTime() const;

private:
    // What the loop tells the others, reachable only under its lock.
    struct Progress {
        bool finished = false;
        bool outputComplete = false;  // trailer written, file closed whole, every picture in it
        bool encoderFailed = false;
        bool outputClosed = false;
        bool fillingSound = false;
        bool repeatingPicture = false;
        std::int64_t lastWriteTime = 0;  // steady clock, ns
    };
    struct Impl;

    bool claimLoop();
    void loop();
    void publish(bool wrote);
    void endOfStream();

    WakingFlag stopRequested_{wakeup_};
    WakingFlag paused_{wakeup_};
    std::atomic<std::int64_t> baseTimeMs_{0};
    // Whoever first runs the loop (the thread, or finish() when the thread
    // never did) is the one that closes the output.
    std::atomic<bool> loopClaimed_{false};
    Locked<Progress> progress_;

    std::unique_ptr<Impl> impl_;
    LoopThread runThread_;
};

}  // namespace tavrisk
