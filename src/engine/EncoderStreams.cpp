/*
 * Builds the encoders a recording file needs and ties each one to a container stream: H.264 for
 * the screen's pictures, and AAC for the device's sound, with the staging set up to convert into
 * the encoder's sample format. Each open function logs and returns null on any failure. A
 * CodecStream then moves every frame along one path: send it, drain every packet that is ready,
 * rescale the packet stamps from the codec's time base to the stream's, and write them. After one
 * refusal it refuses everything.
 */
#include "engine/EncoderStreams.h"

#include "base/RunLog.h"
#include "engine/AudioChunk.h"
#include "engine/AudioStaging.h"
#include "engine/EncoderOutput.h"
#include "engine/EncoderSources.h"
#include "engine/EncoderThreads.h"
#include "engine/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <thread>

namespace tavrisk {
namespace {

constexpr std::int64_t kDefaultAudioBitRate = 128000;
constexpr std::int64_t kMaxAudioBitRate = 320000;

// The encoder's first sample format; libavcodec 61.13 replaced the codec's
// public list with a query.
AVSampleFormat preferredSampleFormat(const AVCodecContext* context, const AVCodec* codec) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    // If the query fails or yields no list, the fallback at the end (planar float) is used, as it
    // is for an old codec that lists no formats.
    const void* formats = nullptr;
    int count = 0;
    if (avcodec_get_supported_config(context, codec, AV_CODEC_CONFIG_SAMPLE_FORMAT, 0, &formats, &count) >= 0
        && formats && count > 0)
        return static_cast<const AVSampleFormat*>(formats)[0];
#else
    (void)context;
    if (codec->sample_fmts)
        return codec->sample_fmts[0];
#endif
    return AV_SAMPLE_FMT_FLTP;
}

CodecContextPtr pictureCodec(const AVFormatContext* output, const PictureFeed& source, int bitRate) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    CodecContextPtr c(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!c) {
        logLine(kErr, "couldn't find video encodec");
        return nullptr;
    }
    // A zero or negative source rate becomes 1, so the time base 1/rate stays valid.
    // encoderThreadCount still gets the raw rate and clamps it itself.
    const int frameRate = std::max(1, source.frameRate());
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->bit_rate = bitRate;
    c->width = source.regionWidth();
    c->height = source.regionHeight();
    // One tick of the time base is one frame, so picture stamps count frames, and the duration of
    // 1 that drain sets is exactly one frame.
    c->time_base = AVRational{1, frameRate};
    c->framerate = AVRational{frameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame comes at least every 250 frames (about 8 s at 30 fps). With no B-frames, packets
    // leave the encoder in capture order and no frame waits for a later one.
    c->gop_size = 250;
    c->max_b_frames = 0;
    c->qmin = 10;
    c->qmax = 51;
    c->thread_count = encoderThreadCount(c->width, c->height, source.frameRate(), std::thread::hardware_concurrency());
    // Containers that keep codec headers in the stream description need the encoder to put them in
    // extradata rather than before each key frame.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
}

bool openPictureCodec(AVCodecContext* c, AVStream* stream) {
    AVDictionary* rawOptions = nullptr;
    // These are the H.264 encoder's private options. Any option the encoder does not consume stays
    // in the dictionary and is freed through `left`.
    av_dict_set(&rawOptions, "preset", "superfast", 0);
    av_dict_set(&rawOptions, "tune", "zerolatency", 0);
    av_dict_set(&rawOptions, "b_strategy", "0", 0);
    int opened = avcodec_open2(c, c->codec, &rawOptions);
    DictionaryPtr left(rawOptions);
    // Parameters are copied only after the open, once the encoder has filled in its extradata.
    if (opened >= 0)
        opened = avcodec_parameters_from_context(stream->codecpar, c);
    if (opened < 0) {
        logLine(kErr, "filed to open video encoder when open video stream", ffmpegError(opened));
        return false;
    }
    return true;
}

CodecContextPtr soundCodec(const AVFormatContext* output, const AudioFormat& source) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        logLine(kErr, "couldn't find codec when open audio stream");
        return nullptr;
    }
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c || source.sampleRate <= 0) {
        logLine(kErr, "failed open audio encoder when open audio stream");
        return nullptr;
    }
    // A device's bit rate is that of its raw samples; AAC gets a sane one.
    c->bit_rate = source.bitRate > 0 && source.bitRate <= kMaxAudioBitRate ? source.bitRate : kDefaultAudioBitRate;
    // The time base is one sample: at 48000 Hz, a 1024-sample AAC frame advances the stamp by
    // 1024.
    c->sample_rate = source.sampleRate;
    c->time_base = AVRational{1, source.sampleRate};
    // The encoder's own format; the staging converts the device's to it.
    c->sample_fmt = preferredSampleFormat(c.get(), codec);
    // An explicit device channel mask wins. Otherwise a default layout for the channel count is
    // used, and with neither, stereo.
    if (source.channelMask != 0)
        av_channel_layout_from_mask(&c->ch_layout, source.channelMask);
    else if (source.channels > 0)
        av_channel_layout_default(&c->ch_layout, source.channels);
    else
        c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Unlike the picture encoder, this one is opened before any stream exists. Its parameters are
    // copied in openSoundStream.
    const int opened = avcodec_open2(c.get(), codec, nullptr);
    if (opened < 0) {
        logLine(kErr, "failed open audio encoder when open audio stream", ffmpegError(opened));
        return nullptr;
    }
    return c;
}

}  // namespace

CodecStream::CodecStream(CodecContextPtr codec, AVStream* stream, bool picture)
    : codec_(std::move(codec)), stream_(stream), picture_(picture), packet_(av_packet_alloc()) {}

CodecStream::Sent CodecStream::send(const AVFrame* frame, EncoderOutput& output) {
    // An earlier refusal is reported again without touching the encoder.
    if (failed())
        return Sent::Refused;
    // Every packet is taken after each frame, so the encoder has no reason
    // to ask for that first (EAGAIN): any refusal is a failure.
    const int sent = avcodec_send_frame(codec_.get(), frame);
    if (sent < 0) {
        // A negative FFmpeg code is never zero, so from here on failed() holds and every later
        // send is refused.
        refusal_ = sent;
        return Sent::Refused;
    }
    // For a null frame (end of stream), this drain collects whatever the encoder still held.
    return drain(output) ? Sent::Written : Sent::WriteFailed;
}

// Writes every packet the encoder has ready.
bool CodecStream::drain(EncoderOutput& output) {
    AVPacket* packet = packet_.get();
    // The loop ends at any negative return: the encoder needs more input, or it has given out
    // everything after the end of stream.
    while (avcodec_receive_packet(codec_.get(), packet) >= 0) {
        if (packet->duration == 0 && picture_)
            packet->duration = 1;  // one frame: containers then know the last frame's length
        // The muxer may have changed the stream's time base when it wrote the header. For example,
        // stamp 30 at 1/30 becomes 15360 at 1/15360.
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        // The first failed write stops the drain. Packets not yet received stay inside the
        // encoder.
        if (!output.write(packet))
            return false;
    }
    return true;
}

std::unique_ptr<CodecStream> openPictureStream(EncoderOutput& output, const PictureFeed& source, int bitRate) {
    AVStream* stream = avformat_new_stream(output.context(), nullptr);
    if (!stream) {
        logLine(kErr, "couldn't add video stream");
        return nullptr;
    }
    CodecContextPtr c = pictureCodec(output.context(), source, bitRate);
    if (!c)
        return nullptr;
    // Set before the open so the stream starts from the codec's own time base.
    stream->time_base = c->time_base;
    if (!openPictureCodec(c.get(), stream))
        return nullptr;
    // The output learns of the picture stream only once its encoder opened.
    output.setPictureStream(stream);
    auto opened = std::make_unique<CodecStream>(std::move(c), stream, true);
    // valid() fails when the packet could not be allocated. The codec context is then freed along
    // with the CodecStream.
    return opened->valid() ? std::move(opened) : nullptr;
}

std::unique_ptr<CodecStream> openSoundStream(EncoderOutput& output, const AudioFormat& source, AudioStaging& staging) {
    CodecContextPtr c = soundCodec(output.context(), source);
    if (!c)
        return nullptr;
    // A codec or staging failure returns before any stream is added, so the output gets no sound
    // stream that has no encoder behind it.
    if (!staging.configure(AVSampleFormat(source.sampleFormat), c.get())) {
        logLine(kErr, "failed open audio encoder when open audio stream");
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(output.context(), nullptr);
    if (!stream) {
        logLine(kErr, "countn't add audio stream");
        return nullptr;
    }
    const int described = avcodec_parameters_from_context(stream->codecpar, c.get());
    if (described < 0) {
        logLine(kErr, "countn't add audio stream", ffmpegError(described));
        return nullptr;
    }
    // Stream stamps start in sample units too. The rescale in drain follows any later change by
    // the muxer.
    stream->time_base = c->time_base;
    auto opened = std::make_unique<CodecStream>(std::move(c), stream, false);
    return opened->valid() ? std::move(opened) : nullptr;
}

}  // namespace tavrisk
