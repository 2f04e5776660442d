/*
 * Opens a camera through FFmpeg and reads it on its own thread. open sets up the demuxer and the
 * decoder of the first video stream. run then reads packets, decodes them and passes each picture
 * to deliver, which converts it to BGRA in a reused buffer and emits a copy. Stopping is shared
 * between threads: an atomic flag that the loop checks, FFmpeg's interrupt callback that breaks
 * blocking reads, and a condition variable that ends the pause after a failed read.
 */
#include "tools/ShotCamera.h"

#include "engine/InputDevice.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <chrono>
#include <exception>

namespace tavrisk {
namespace {

constexpr auto kFailurePause = std::chrono::milliseconds(50);

}  // namespace

ShotCamera::ShotCamera() = default;

ShotCamera::~ShotCamera() {
    // stop comes first, or the join would wait on a loop that never ends.
    stop();
    wait();
}

void ShotCamera::start() {
    if (!thread_.running())
        thread_ = WorkerThread("camera", [this] { run(); });
}

void ShotCamera::wait() { thread_.join(); }

// FFmpeg calls this during blocking opens and reads; a nonzero return makes the call fail at once.
int ShotCamera::interruptRequested(void* self) {
    auto* camera = static_cast<ShotCamera*>(self);
    if (!camera->stopRequested_.load())
        return 0;
    ++camera->interrupted_;
    return 1;
}

void ShotCamera::stop() {
    {
        std::lock_guard<std::mutex> guard(pauseLock_);
        // The flag is set under the lock that pauseAfterFailure waits with, so a waiter cannot
        // test it and then miss the notification.
        stopRequested_ = true;
    }
    pauseWake_.notify_all();
}

int ShotCamera::open(const QByteArray& format, const QByteArray& device) {
    try {
        // The callback holds this, so the object must outlive input_ and every read through it.
        const AVIOInterruptCB interrupt{&ShotCamera::interruptRequested, this};
        // The camera's own default mode: no size or rate is asked for.
        if (openCaptureInput(input_, format, device, nullptr, nullptr, &interrupt) < 0)
            return -1;
        return openStream();
    } catch (const std::exception&) {
        return -2;
    }
}

int ShotCamera::openStream() {
    if (avformat_find_stream_info(input_.get(), nullptr) < 0)
        return -1;
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        // Only the first video stream is decoded; packets of other streams are dropped in run.
        if (input_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex_ = int(i);
            break;
        }
    }
    if (streamIndex_ < 0)
        return -1;
    const AVCodecParameters* parameters = input_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return -1;
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), parameters) < 0 ||
        avcodec_open2(codec_.get(), decoder, nullptr) < 0)
        return -1;
    // These are the sizes the decoder knows at open; deliver uses each frame's own width and
    // height.
    width_ = codec_->width;
    height_ = codec_->height;
    return 0;
}

void ShotCamera::pauseAfterFailure() {
    std::unique_lock<std::mutex> guard(pauseLock_);
    pauseWake_.wait_for(guard, kFailurePause, [this] { return stopRequested_.load(); });
}

// Converts into the buffer of this open (made again only when the camera
// changes its picture size) and sends an independent copy.
void ShotCamera::deliver(const AVFrame& picture) {
    // Alignment 1 packs rows without padding, so lines[0] below is width * 4.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, picture.width, picture.height, 1);
    if (size <= 0)
        return;
    if (size != pixelsSize_) {
        pixels_ = allocBuffer(std::size_t(size));
        pixelsSize_ = pixels_ ? size : 0;
    }
    // release() hands the old context to sws_getCachedContext, which reuses it when the sizes and
    // formats match and otherwise frees it and returns a new one.
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width, picture.height,
                                       AVPixelFormat(picture.format), picture.width, picture.height,
                                       AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_ || !pixels_)
        return;
    uint8_t* planes[4] = {};
    int lines[4] = {};
    av_image_fill_arrays(planes, lines, pixels_.get(), AV_PIX_FMT_BGRA, picture.width, picture.height, 1);
    sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes, lines);
    // BGRA in memory is Format_RGB32 on a little-endian machine.
    const QImage image(pixels_.get(), picture.width, picture.height, lines[0], QImage::Format_RGB32);
    // The copy is needed because pixels_ is overwritten by the next frame while receivers may
    // still hold the image.
    emit sigGetOneFrame(image.copy());
}

void ShotCamera::run() {
    if (!input_ || !codec_)
        return;
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    if (!packet || !picture)
        return;
    while (!stopRequested_.load()) {
        if (av_read_frame(input_.get(), packet.get()) < 0) {
            // The 50 ms pause keeps a failing device from spinning the loop, and the loop
            // condition is tested again after it.
            pauseAfterFailure();  // an unplugged camera fails until it is closed
            continue;
        }
        if (packet->stream_index == streamIndex_ && avcodec_send_packet(codec_.get(), packet.get()) >= 0) {
            // One packet can yield several frames, so frames are drained until the decoder asks
            // for more input.
            while (avcodec_receive_frame(codec_.get(), picture.get()) >= 0) {
                deliver(*picture);
                av_frame_unref(picture.get());
            }
        }
        // Each packet's data is released every pass, whether or not it was decoded.
        av_packet_unref(packet.get());
    }
}

}  // namespace tavrisk
