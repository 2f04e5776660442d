#include "engine/DeviceScreenSource.h"

#include "base/RunLog.h"
#include "engine/FfmpegError.h"
#include "engine/InputDevice.h"
#include "platform/Clock.h"

extern "C" {
#include <libavutil/time.h>
}

namespace tavrisk {

std::unique_ptr<DeviceScreenSource> DeviceScreenSource::open(const QByteArray& format, const QByteArray& device,
                                                             int frameRate) {
    std::unique_ptr<DeviceScreenSource> source(new DeviceScreenSource);
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "framerate", QByteArray::number(frameRate).constData(), 0);
    const int opened = openCaptureInput(source->input_, format, device, &rawOptions);
    DictionaryPtr options(rawOptions);
    if (opened < 0) {
        logLine(kErr, "couldn't open input video stream", ffmpegError(opened));
        return nullptr;
    }
    source->kind_ = source->input_->iformat->name;
    // The X11 grabber stamps each picture with the wall-clock time (us) at
    // which it began the grab, once its frame time had come; that is when
    // the screen was read, which the moment read() returns is not: the grab
    // itself takes a few ms (more on a busy display), and the picture read
    // while the input was being opened is handed out first, long after.
    source->wallClockStamps_ = source->kind_ == "x11grab";
    source->packet_.reset(av_packet_alloc());
    if (!source->packet_ || source->openDecoder() < 0)
        return nullptr;
    return source;
}

int DeviceScreenSource::openDecoder() {
    const int found = avformat_find_stream_info(input_.get(), nullptr);
    if (found < 0) {
        logLine(kErr, "couldn't find video stream information", ffmpegError(found));
        return -1;
    }
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (input_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex_ = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex_ < 0) {
        logLine(kErr, "couldn't find a video stream");
        return -1;
    }
    const AVCodecParameters* parameters = input_->streams[streamIndex_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        logLine(kErr, "couldn't find codec when init video dev");
        return -1;
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    int opened = decoder_ ? avcodec_parameters_to_context(decoder_.get(), parameters) : AVERROR(ENOMEM);
    if (opened >= 0)
        opened = avcodec_open2(decoder_.get(), codec, nullptr);
    if (opened < 0) {
        logLine(kErr, "couldn't open codec when init video dev", ffmpegError(opened));
        return -1;
    }
    decoder_->pkt_timebase = input_->streams[streamIndex_]->time_base;
    return 0;
}

QByteArray DeviceScreenSource::kind() const { return kind_; }

ScreenPictureFormat DeviceScreenSource::format() const {
    ScreenPictureFormat f;
    f.width = decoder_->width;
    f.height = decoder_->height;
    f.pixelFormat = decoder_->pix_fmt;
    f.timeBase = input_->streams[streamIndex_]->time_base;
    if (decoder_->sample_aspect_ratio.num != 0)
        f.aspect = decoder_->sample_aspect_ratio;
    return f;
}

void DeviceScreenSource::noteTakenAt(const AVFrame* picture) {
    takenAtNs_.reset();
    if (!wallClockStamps_ || picture->best_effort_timestamp == AV_NOPTS_VALUE)
        return;
    const std::int64_t takenUs =
        av_rescale_q(picture->best_effort_timestamp, input_->streams[streamIndex_]->time_base, AV_TIME_BASE_Q);
    const std::int64_t ageUs = av_gettime() - takenUs;
    // A wall clock set meanwhile makes the age meaningless: then the picture
    // counts as taken now.
    constexpr std::int64_t kLongestAgeUs = 5'000'000;
    if (ageUs < 0 || ageUs > kLongestAgeUs)
        return;
    takenAtNs_ = steadyNowNs() - ageUs * 1000;
}

int DeviceScreenSource::read(AVFrame* picture) {
    const int result = readPicture(picture);
    if (result == 0)
        noteTakenAt(picture);
    else
        takenAtNs_.reset();
    return result;
}

// A raw device gives one picture a packet; a decoder that holds pictures back
// hands them out on the following reads.
int DeviceScreenSource::readPicture(AVFrame* picture) {
    int received = avcodec_receive_frame(decoder_.get(), picture);
    if (received != AVERROR(EAGAIN))
        return received;
    int read = av_read_frame(input_.get(), packet_.get());
    while (read >= 0 && packet_->stream_index != streamIndex_) {
        av_packet_unref(packet_.get());
        read = av_read_frame(input_.get(), packet_.get());
    }
    if (read < 0)
        return read;
    const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0) {
        logLine(kErr, "decode err when read video", ffmpegError(sent));
        return AVERROR(EAGAIN);
    }
    received = avcodec_receive_frame(decoder_.get(), picture);
    return received;
}

}  // namespace tavrisk
