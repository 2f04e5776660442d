/*
 * Reads pictures out of a video file for previews: FFmpeg demuxes through a byte source over the
 * file handle, a single-threaded decoder makes frames, and each picture is scaled into RGB24
 * within a requested bound. State holds the FFmpeg objects and the last decoded picture.
 * pictureAt() continues decoding from that picture when the request lies a little ahead, and
 * otherwise seeks back to the seek point before the time. keyPictureFrom() seeks forward instead.
 * The picture calls return nothing until open() has made a decoder, and open() leaves its failure
 * text in error().
 */
#include "engine/ThumbnailReader.h"

#include "engine/FfmpegError.h"
#include "engine/FfmpegPtr.h"
#include "platform/ReadOnlyFile.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cerrno>

namespace tavrisk {
namespace {

constexpr int kIoBufferBytes = 256 * 1024;

struct IoContextDeleter {
    void operator()(AVIOContext* io) const {
        // Frees io->buffer, not the pointer first allocated, because avio may replace its buffer,
        // and avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;

// The handle and the verified length, as FFmpeg's byte source.
struct Source {
    const ReadOnlyFile* file = nullptr;
    std::int64_t size = 0;
    // The next byte to read; seekSource may move it past size, where reads then report the end.
    std::int64_t position = 0;
};

// Reads at most `size` bytes, clipped to the verified length, so bytes beyond it are never read;
// e.g. size 1000, position 900 and a request of 256 read 100. A negative readAt result is treated
// as a negated errno and passed on as an FFmpeg error.
int readSource(void* opaque, std::uint8_t* buffer, int size) {
    auto* source = static_cast<Source*>(opaque);
    const std::int64_t left = source->size - source->position;
    if (left <= 0)
        return AVERROR_EOF;
    const std::int64_t got = source->file->readAt(buffer, std::size_t(std::min<std::int64_t>(size, left)),
                                                  source->position);
    if (got < 0)
        return AVERROR(int(-got));
    if (got == 0)
        return AVERROR_EOF;
    source->position += got;
    return int(got);
}

// AVSEEK_SIZE asks only for the length and leaves position as it is; AVSEEK_FORCE is ignored. A
// seek before the start is refused, one past the end is accepted.
std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->size;
    std::int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to += source->position; break;
    case SEEK_END: to += source->size; break;
    default: return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    source->position = to;
    return to;
}

}  // namespace

// Everything one open file needs; `last` together with haveLast is the decode position that
// pictureAt continues from.
struct ThumbnailReader::State {
    Source source;
    // Declared before `format`, so the demuxer is destroyed first and is gone before the avio it
    // reads through.
    IoContextPtr io;
    InputContextPtr format;
    CodecContextPtr decoder;
    FramePtr frame = FramePtr(av_frame_alloc());
    FramePtr last = FramePtr(av_frame_alloc());  // the last picture decoded
    PacketPtr packet = PacketPtr(av_packet_alloc());
    std::unique_ptr<SwsContext, SwsDeleter> scaler;
    int stream = -1;
    AVRational timeBase{1, 1000};
    // Subtracted so that times count from the stream's first timestamp (0 when unknown); e.g.
    // start 90000 at 1/90000 makes timestamp 180000 read as 1000 ms.
    std::int64_t startTs = 0;
    bool haveLast = false;   // `last` is valid and decoding can go on after it
    bool lastIsKey = false;
    bool ended = false;      // the decoder has given its last picture
    QString error;

    std::int64_t toMs(std::int64_t ts) const {
        return av_rescale_q(ts - startTs, timeBase, AVRational{1, 1000});
    }
    std::int64_t toTs(std::int64_t ms) const { return startTs + av_rescale_q(ms, AVRational{1, 1000}, timeBase); }
    std::int64_t lastMs() const { return toMs(last->best_effort_timestamp); }

    // Decodes the next picture into `last`; false at the end or on an error.
    bool decodeNext() {
        // Drains the decoder before each read, so a packet that yields several frames is used up
        // before the next packet is read.
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == 0) {
                // lastMs() reads best_effort_timestamp, so frames without one take their pts.
                if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
                    frame->best_effort_timestamp = frame->pts;
                // Moves the buffers, so `last` drops its old picture and `frame` is left empty for
                // the next receive.
                av_frame_unref(last.get());
                av_frame_move_ref(last.get(), frame.get());
                lastIsKey = last->key_frame != 0;
                haveLast = true;
                return true;
            }
            // Once the end was seen, decoding stops until a seek clears ended.
            if (got == AVERROR_EOF || ended) {
                ended = true;
                return false;
            }
            // Any other error ends this decode; `last` and haveLast keep the previous picture.
            if (got != AVERROR(EAGAIN))
                return false;
            if (!sendNextPacket())
                return false;
        }
    }

    bool sendNextPacket() {
        for (;;) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                // The end of the bytes: the decoder gives what it still holds.
                avcodec_send_packet(decoder.get(), nullptr);
                // True, so decodeNext goes back to receiving and meets AVERROR_EOF after the held
                // frames.
                return true;
            }
            // Packets of other streams are dropped, and reading goes on until one of the video
            // stream has been handed over.
            const bool ours = packet->stream_index == stream;
            const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
            av_packet_unref(packet.get());
            // Only these results let decoding go on; with invalid data a damaged packet is skipped
            // instead of ending the decode.
            if (ours)
                return sent == 0 || sent == AVERROR(EAGAIN) || sent == AVERROR_INVALIDDATA;
        }
    }

    // Seeks to the seek point at or before ms, falling back to time 0 when that fails, then
    // decodes the first picture there into `last`.
    bool seekBefore(std::int64_t ms) {
        if (av_seek_frame(format.get(), stream, toTs(ms), AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format.get(), stream, toTs(0), AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(decoder.get());
        // Flushing drops the frames of the old position, so `last` no longer continues from the
        // decoder's state.
        haveLast = ended = false;
        return decodeNext();
    }

    // Uses one factor for both sides, so the aspect ratio stays and the picture is never enlarged,
    // then rounds each side down to even with a floor of 2; e.g. 1920x1080 into 960x960 gives
    // 960x540, while 1280x720 into 2000x2000 stays 1280x720.
    std::optional<DecodedPicture> scaled(int maxWidth, int maxHeight) {
        const double fit = std::min(double(maxWidth) / last->width, double(maxHeight) / last->height);
        DecodedPicture picture;
        picture.width = std::max(2, int(last->width * std::min(fit, 1.0)) & ~1);
        picture.height = std::max(2, int(last->height * std::min(fit, 1.0)) & ~1);
        // sws_getCachedContext keeps the scaler when sizes and formats match and frees it
        // otherwise, so ownership is released into the call and the result is taken back.
        scaler.reset(sws_getCachedContext(scaler.release(), last->width, last->height,
                                          AVPixelFormat(last->format), picture.width, picture.height,
                                          AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler)
            return std::nullopt;
        // The scaler's vector code writes whole blocks: rows are aligned and
        // the buffer ends with room to spare, never short.
        picture.stride = FFALIGN(picture.width * 3, 64);
        // E.g. width 100 and height 60 give stride 320 (300 bytes aligned up to 64) and a buffer
        // of 320*61+64 bytes.
        picture.rgb.resize(std::size_t(picture.stride) * (picture.height + 1) + 64);
        std::uint8_t* planes[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
        int strides[4] = {picture.stride, 0, 0, 0};
        if (sws_scale(scaler.get(), last->data, last->linesize, 0, last->height, planes, strides) <= 0)
            return std::nullopt;
        picture.timeMs = lastMs();
        picture.keyPicture = lastIsKey;
        return picture;
    }
};

// Keeps only the file's address and size, so the file must outlive the reader; nothing is read
// before open().
ThumbnailReader::ThumbnailReader(const ReadOnlyFile& file, std::int64_t size) : state_(new State) {
    state_->source.file = &file;
    state_->source.size = size;
}

ThumbnailReader::~ThumbnailReader() = default;

const QString& ThumbnailReader::error() const { return state_->error; }

// Builds the chain in order: byte source, avio, demuxer, stream info, decoder. Each failure sets
// error() and returns false.
bool ThumbnailReader::open() {
    State& s = *state_;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) {
        s.error = "out of memory";
        return false;
    }
    s.io.reset(avio_alloc_context(buffer, kIoBufferBytes, 0, &s.source, readSource, nullptr, seekSource));
    if (!s.io) {
        // No context owns the buffer yet, so it is freed here.
        av_free(buffer);
        s.error = "out of memory";
        return false;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        s.error = "out of memory";
        return false;
    }
    format->pb = s.io.get();
    // The custom-IO flag keeps the demuxer from closing the avio that IoContextPtr frees.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&format, nullptr, nullptr, nullptr);
    // On failure avformat_open_input frees the context itself, so s.format takes it only after
    // success.
    if (rc < 0) {
        s.error = QStringLiteral("avformat_open_input") + QString::fromUtf8(ffmpegError(rc));
        return false;
    }
    s.format.reset(format);
    if ((rc = avformat_find_stream_info(format, nullptr)) < 0) {
        s.error = QStringLiteral("avformat_find_stream_info") + QString::fromUtf8(ffmpegError(rc));
        return false;
    }
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.stream < 0 || !codec) {
        s.error = "no video stream";
        return false;
    }
    const AVStream* stream = format->streams[s.stream];
    s.timeBase = stream->time_base;
    s.startTs = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    s.decoder.reset(avcodec_alloc_context3(codec));
    if (!s.decoder || avcodec_parameters_to_context(s.decoder.get(), stream->codecpar) < 0) {
        s.error = "decoder parameters";
        return false;
    }
    // One thread: the summary runs beside the next recording and must not
    // take its processor time.
    s.decoder->thread_count = 1;
    if ((rc = avcodec_open2(s.decoder.get(), codec, nullptr)) < 0) {
        s.error = QStringLiteral("avcodec_open2") + QString::fromUtf8(ffmpegError(rc));
        return false;
    }
    // The frames and the packet are allocated with State, so a failure there shows only at this
    // point.
    if (!s.frame || !s.last || !s.packet) {
        s.error = "out of memory";
        return false;
    }
    return true;
}

// Prefers the stream's own duration; otherwise uses the container's, which FFmpeg keeps in
// microseconds, hence the division by 1000. The result is 0 when neither is known or nothing is
// open.
std::int64_t ThumbnailReader::durationMs() const {
    const AVFormatContext* format = state_->format.get();
    if (!format)
        return 0;
    const AVStream* stream = format->streams[state_->stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    return format->duration > 0 ? format->duration / 1000 : 0;
}

int ThumbnailReader::width() const { return state_->decoder ? state_->decoder->width : 0; }
int ThumbnailReader::height() const { return state_->decoder ? state_->decoder->height : 0; }

// Returns the first picture stamped at or after ms, or the file's last picture. E.g. with last at
// 1000 and maxForwardMs 2000: ms 2500 decodes on, ms 1000 reuses `last`, and ms 4000 or 900 seek.
std::optional<DecodedPicture> ThumbnailReader::pictureAt(std::int64_t ms, int maxWidth, int maxHeight,
                                                         std::int64_t maxForwardMs) {
    State& s = *state_;
    if (!s.decoder)
        return std::nullopt;
    const bool goOn = s.haveLast && s.lastMs() <= ms && ms - s.lastMs() <= maxForwardMs;
    if (!goOn && !(s.haveLast && s.lastMs() >= ms && s.lastMs() - ms < 1)) {
        // When no seek works, the last picture, if there is one, stands in.
        if (!s.seekBefore(ms))
            return s.haveLast ? s.scaled(maxWidth, maxHeight) : std::nullopt;
        // A group too long to decode into: its key picture stands for the time.
        if (ms - s.lastMs() > maxForwardMs)
            return s.scaled(maxWidth, maxHeight);
    }
    // With pictures at 0, 40 and 80, a request for 50 returns the one at 80.
    while (s.lastMs() < ms) {
        if (!s.decodeNext())
            break;  // the end: the last picture of the file
    }
    if (!s.haveLast)
        return std::nullopt;
    return s.scaled(maxWidth, maxHeight);
}

// Seeks to the first seek point at or after ms, with no upper limit, and returns the first picture
// decoded there. It returns null when the seek fails, when nothing decodes, or when that picture
// lies before ms.
std::optional<DecodedPicture> ThumbnailReader::keyPictureFrom(std::int64_t ms, int maxWidth, int maxHeight) {
    State& s = *state_;
    if (!s.decoder)
        return std::nullopt;
    const std::int64_t at = s.toTs(ms);
    if (avformat_seek_file(s.format.get(), s.stream, at, at, INT64_MAX, 0) < 0)
        return std::nullopt;
    avcodec_flush_buffers(s.decoder.get());
    // The seek invalidates `last` and any end seen before.
    s.haveLast = s.ended = false;
    if (!s.decodeNext() || s.lastMs() < ms)
        return std::nullopt;
    return s.scaled(maxWidth, maxHeight);
}

}  // namespace tavrisk
