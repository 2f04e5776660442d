// The camera's capture thread: opens a camera through FFmpeg, decodes its
// pictures, converts each into a 32-bit RGB image and hands a copy of it to
// whoever listens.
//
// Life: the owner constructs it -> open() on the owner's thread -> start()
// runs the loop on the thread "camera" -> stop() asks the loop (and any read
// blocked in the device) to end -> wait() joins it -> destruction frees the
// FFmpeg objects.  The destructor stops and joins too, so the thread never
// outlives its owner.  start, wait and the queries belong to the owner's
// thread.
#pragma once

#include "engine/FfmpegPtr.h"
#include "engine/WorkerThread.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tavrisk {

class ShotCamera : public QObject {
    Q_OBJECT
public:
    ShotCamera();
    ~ShotCamera() override;

    // 0 on success, -1 when the camera does not open or has no decodable
    // picture, -2 when opening raised an exception.
    int open(const QByteArray& format, const QByteArray& device);
    void start();
    // Asks the loop to end; a read waiting on the device gives up too.
    void stop();
    // Joins the loop's thread.
    void wait();
    bool isRunning() const { return thread_.running() && !thread_.ended(); }
    bool isFinished() const { return thread_.ended(); }

    int width() const { return width_; }
    int height() const { return height_; }
    // How many times a read or open was broken off by stop().
    int interruptedReads() const { return interrupted_.load(); }

signals:
    void sigGetOneFrame(const QImage& image);

private:
    void run();
    static int interruptRequested(void* self);
    int openStream();
    void deliver(const AVFrame& picture);
    // A device that keeps failing is asked again after a short pause, not in
    // a busy loop; stop() ends the pause at once.
    void pauseAfterFailure();

    std::atomic<bool> stopRequested_{false};
    std::atomic<int> interrupted_{0};
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;

    // Owned by the thread that opens, then by the loop.
    InputContextPtr input_;
    CodecContextPtr codec_;
    int streamIndex_ = -1;
    int width_ = 0;
    int height_ = 0;
    SwsPtr scaler_;
    AvBuffer pixels_;
    int pixelsSize_ = 0;
    WorkerThread thread_;  // last: joined before the members it uses go
};

}  // namespace tavrisk
