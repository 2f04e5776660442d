#include "engine/Encoder.h"
#include "engine/EncoderImpl.h"

#include "base/RunLog.h"
#include "engine/AudioStaging.h"
#include "engine/EncoderThreads.h"
#include "engine/FramePool.h"
#include "engine/FfmpegError.h"
#include "engine/FfmpegPtr.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"
#include "platform/Clock.h"
#include "platform/TerminationSignals.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrisk {
namespace {

constexpr std::int64_t kDefaultAudioBitRate = 128000;
constexpr std::int64_t kMaxAudioBitRate = 320000;

// No muxer opens a second name on its own (index files, segments, pictures):
// everything it writes goes through the one file we created.
int refuseFurtherNames(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The container by the extension of the file's own name: neither its folders
// nor a "proto:" prefix mean anything here.
const AVOutputFormat* fileFormat(const QByteArray& filePath) {
    const QByteArray name = QFileInfo(QString::fromUtf8(filePath)).fileName().toUtf8();
    const AVOutputFormat* format = av_guess_format(nullptr, name.constData(), nullptr);
    return format && !(format->flags & AVFMT_NOFILE) ? format : nullptr;
}

constexpr std::int64_t kConnectTimeoutNs = 10'000'000'000;

}  // namespace


// A server that accepts the connection and never answers would hold the
// start, and the window with it, for good: the connection is given a bound,
// and a termination signal ends the wait at once.
int Encoder::Impl::connectInterrupted(void* opaque) {
    const Impl& d = *static_cast<Impl*>(opaque);
    const std::int64_t deadline = d.connectDeadlineNs;
    return deadline != 0 && (steadyNowNs() > deadline || terminationSignalled() || d.openCancelled);
}

int Encoder::Impl::openTarget() {
    if (outputMode == OutputMode::Stream) {
        // The address is a network URL by design; still, only network
        // protocols may carry it, never a local file behind "file:".
        AVDictionary* raw = nullptr;
        av_dict_set(&raw, "protocol_whitelist", "rtmp,rtmps,rtmpt,rtmpts,tcp,tls", 0);
        const AVIOInterruptCB interrupt{&Impl::connectInterrupted, this};
        output->interrupt_callback = interrupt;
        connectDeadlineNs = steadyNowNs() + kConnectTimeoutNs;
        const int opened = avio_open2(&output->pb, target.constData(), AVIO_FLAG_WRITE, &interrupt, &raw);
        connectDeadlineNs = 0;
        DictionaryPtr left(raw);
        if (opened < 0) {
            logLine(kErr, "couldn't open ", target, ffmpegError(opened));
            return -1;
        }
        return 0;
    }
    file = OutputFile::create(QString::fromUtf8(filePath), &openError);
    if (!file) {
        logLine(kErr, "couldn't open ", target, ": ", std::string(std::strerror(openError)));
        return -1;
    }
    output->pb = file->io();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    output->io_open = refuseFurtherNames;
    return 0;
}

// Under muxLock.  True when the whole output reached its destination.
bool Encoder::Impl::closeTarget(bool trailerWritten) {
    if (!output)
        return false;
    if (file) {
        const bool closed = file->finish();
        output->pb = nullptr;
        return trailerWritten && closed;
    }
    if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&output->pb);
    return trailerWritten;
}

int Encoder::Impl::addVideoStream() {
    videoStream = avformat_new_stream(output.get(), nullptr);
    if (!videoStream) {
        logLine(kErr, "couldn't add video stream");
        return -1;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        logLine(kErr, "couldn't find video encodec");
        return -1;
    }
    videoEncoder.reset(avcodec_alloc_context3(codec));
    if (!videoEncoder) {
        logLine(kErr, "couldn't find video encodec");
        return -1;
    }
    AVCodecContext* c = videoEncoder.get();
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->bit_rate = bitRate;
    c->width = videoSource->regionWidth();
    c->height = videoSource->regionHeight();
    c->time_base = AVRational{1, std::max(1, videoSource->frameRate())};
    c->framerate = AVRational{std::max(1, videoSource->frameRate()), 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 250;
    c->max_b_frames = 0;
    c->qmin = 10;
    c->qmax = 51;
    c->thread_count = encoderThreadCount(c->width, c->height, videoSource->frameRate(),
                                         std::thread::hardware_concurrency());
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    videoStream->time_base = c->time_base;
    return 0;
}

namespace {

// The encoder's first sample format; libavcodec 61.13 replaced the codec's
// public list with a query.
AVSampleFormat preferredSampleFormat(const AVCodecContext* context, const AVCodec* codec) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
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

}  // namespace

void Encoder::Impl::addAudioStream() {
    const AudioFormat source = audioSource->audioFormat();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        logLine(kErr, "couldn't find codec when open audio stream");
        return;
    }
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c || source.sampleRate <= 0) {
        logLine(kErr, "failed open audio encoder when open audio stream");
        return;
    }
    // A device's bit rate is that of its raw samples; AAC gets a sane one.
    c->bit_rate = source.bitRate > 0 && source.bitRate <= kMaxAudioBitRate ? source.bitRate : kDefaultAudioBitRate;
    c->sample_rate = source.sampleRate;
    c->time_base = AVRational{1, source.sampleRate};
    // The encoder's own format; the staging converts the device's to it.
    c->sample_fmt = preferredSampleFormat(c.get(), codec);
    if (source.channelMask != 0)
        av_channel_layout_from_mask(&c->ch_layout, source.channelMask);
    else if (source.channels > 0)
        av_channel_layout_default(&c->ch_layout, source.channels);
    else
        c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The recording goes on with video only when the sound cannot be encoded.
    const int opened = avcodec_open2(c.get(), codec, nullptr);
    if (opened < 0) {
        logLine(kErr, "failed open audio encoder when open audio stream", ffmpegError(opened));
        return;
    }
    if (!staging.configure(AVSampleFormat(source.sampleFormat), c.get())) {
        logLine(kErr, "failed open audio encoder when open audio stream");
        return;
    }
    audioStream = avformat_new_stream(output.get(), nullptr);
    if (!audioStream) {
        logLine(kErr, "countn't add audio stream");
        return;
    }
    const int described = avcodec_parameters_from_context(audioStream->codecpar, c.get());
    if (described < 0) {
        logLine(kErr, "countn't add audio stream", ffmpegError(described));
        audioStream = nullptr;
        return;
    }
    audioStream->time_base = c->time_base;
    audioEncoder = std::move(c);
}

int Encoder::Impl::openVideoEncoder() {
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "preset", "superfast", 0);
    av_dict_set(&rawOptions, "tune", "zerolatency", 0);
    av_dict_set(&rawOptions, "b_strategy", "0", 0);
    DictionaryPtr options(rawOptions);
    if (!videoEncoder->codec) {
        logLine(kErr, "couldn't find codec when open video stream");
        return -1;
    }
    rawOptions = options.release();
    int opened = avcodec_open2(videoEncoder.get(), videoEncoder->codec, &rawOptions);
    options.reset(rawOptions);
    if (opened >= 0)
        opened = avcodec_parameters_from_context(videoStream->codecpar, videoEncoder.get());
    if (opened < 0) {
        logLine(kErr, "filed to open video encoder when open video stream", ffmpegError(opened));
        return -1;
    }
    picture.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!picture || !packet)
        return -1;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = videoEncoder->width;
    picture->height = videoEncoder->height;
    return 0;
}

bool Encoder::Impl::writePacket(AVCodecContext* encoder, AVStream* stream) {
    if (packet->duration == 0 && encoder == videoEncoder.get())
        packet->duration = 1;  // one frame: containers then know the last frame's length
    av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    std::lock_guard<std::mutex> guard(muxLock);
    if (trailerStarted) {
        av_packet_unref(packet.get());
        return false;  // too late: the file is already closed
    }
    const int written = av_interleaved_write_frame(output.get(), packet.get());
    if (written < 0) {
        writeError = written;
        return false;
    }
    // The interleaving may still hold the picture back; the stream's count
    // says when it has reached the container.
    if (pictureInContainer || videoStream->nb_frames == 0)
        return true;
    pictureInContainer = true;
    if (closeFirstPictureCluster) {
        const int flushed = av_write_frame(output.get(), nullptr);
        if (flushed < 0) {
            writeError = flushed;
            return false;
        }
    }
    return true;
}

// Writes every packet the encoder has ready.
bool Encoder::Impl::drain(AVCodecContext* encoder, AVStream* stream) {
    while (avcodec_receive_packet(encoder, packet.get()) >= 0) {
        if (!writePacket(encoder, stream))
            return false;
    }
    return true;
}

void Encoder::Impl::logStats() {
    const VideoQueueStats now = videoSource->queueStats();
    const std::int64_t audioDrops = audioSource ? audioSource->droppedChunks() - audioDropsAtOpen : 0;
    logLine(kInfo, "capture statistics: frames captured ", now.captured - videoStatsAtOpen.captured,
            ", dropped ", now.dropped - videoStatsAtOpen.dropped, ", repeated ",
            now.repeated - videoStatsAtOpen.repeated, ", sound chunks dropped ", audioDrops, ", frames written ",
            videoFrames.load(), ", sound ms written ",
            hasAudio() ? audioSamples.load() * 1000 / audioEncoder->sample_rate : 0,
            ", left queued: frames ", std::int64_t(videoSource->queuedFrames()), ", sound chunks ",
            std::int64_t(audioSource ? audioSource->queuedChunks() : 0));
}

Encoder::Encoder(std::shared_ptr<RawVideoCapture> video, std::shared_ptr<RawAudioCapture> audio,
                 const QByteArray& filePath, const QByteArray& rtmpAddress, OutputMode outputMode)
    : impl_(std::make_unique<Impl>()) {
    impl_->videoSource = std::move(video);
    impl_->audioSource = std::move(audio);
    impl_->filePath = filePath;
    impl_->rtmpAddress = rtmpAddress;
    impl_->outputMode = outputMode;
}

Encoder::~Encoder() { join(); }

// The thread body holds no owner of this encoder: the last owner's release
// joins it and never runs on the thread it joins.
void Encoder::start() {
    runThread_.start("encoder", [this] { run(); });
}

bool Encoder::started() const { return runThread_.started(); }

void Encoder::join() {
    runThread_.join();
}

bool Encoder::waitFinished(std::chrono::nanoseconds limit) {
    std::unique_lock<std::mutex> guard(finishedLock_);
    return finishedChanged_.wait_for(guard, limit, [this] { return finished_.load(); });
}

bool Encoder::finish(std::chrono::nanoseconds limit) {
    requestStop();
    if (waitFinished(limit))
        return true;
    writeTrailer();
    return false;
}

void Encoder::setQuality(int quality) { impl_->bitRate = 750000 + 50000 * quality; }
int Encoder::videoBitRate() const { return impl_->bitRate; }

void Encoder::cancelOpen() { impl_->openCancelled = true; }

int Encoder::open() {
    Impl& d = *impl_;
    const bool streaming = d.outputMode == OutputMode::Stream;
    d.target = streaming ? d.rtmpAddress : d.filePath;
    AVFormatContext* context = nullptr;
    int allocated = AVERROR_MUXER_NOT_FOUND;
    if (streaming) {
        allocated = avformat_alloc_output_context2(&context, nullptr, "flv", d.target.constData());
    } else if (const AVOutputFormat* format = fileFormat(d.filePath)) {
        allocated = avformat_alloc_output_context2(&context, format, nullptr, nullptr);
    }
    if (!context) {
        logLine(kErr, "couldn't deduce output format form extension", ffmpegError(allocated));
        return -1;
    }
    d.output.reset(context);
    if (!d.videoSource || d.addVideoStream() < 0)
        return -1;
    if (d.openVideoEncoder() < 0)
        return -1;
    if (d.audioSource && d.audioSource->enabled() && !d.audioSource->stopRequested())
        d.addAudioStream();
    if (d.openTarget() < 0)
        return -1;
    if (!streaming && std::strcmp(d.output->oformat->name, "matroska") == 0) {
        // A recorder killed outright leaves only what reached the file: close
        // a cluster every tenth of a second and hand it to the file at once,
        // so nearly all of the recording stays playable, and the first
        // picture is in the file as soon as it is encoded.
        av_opt_set_int(d.output->priv_data, "cluster_time_limit", 100, 0);
        d.output->flush_packets = 1;
        d.closeFirstPictureCluster = true;
    }
    if (!streaming && std::strcmp(d.output->oformat->name, "mp4") == 0) {
        // A plain MP4 is unreadable until its index is written at the end,
        // so a killed recorder would leave nothing.  Fragments of half a
        // second each carry their own index; players read them as any MP4.
        av_opt_set(d.output->priv_data, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
        av_opt_set_int(d.output->priv_data, "frag_duration", 500000, 0);
        d.output->flush_packets = 1;
    }
    d.videoStatsAtOpen = d.videoSource->queueStats();
    d.audioDropsAtOpen = d.audioSource ? d.audioSource->droppedChunks() : 0;
    lastWriteTime_ = steadyNowNs();
    return 0;
}

// Everything still inside the encoders goes into the file before its trailer.
void Encoder::Impl::flushEncoders() {
    if (trailerStarted)
        return;
    if (hasAudio()) {
        const bool shortLast = audioEncoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        staging.flush(audioSink(), shortLast);
        avcodec_send_frame(audioEncoder.get(), nullptr);
        drain(audioEncoder.get(), audioStream);
    }
    avcodec_send_frame(videoEncoder.get(), nullptr);
    drain(videoEncoder.get(), videoStream);
}

void Encoder::run() {
    Impl& d = *impl_;
    if (!d.output || !d.picture) {
        writeTrailer();
        return;
    }
    int headerResult = AVERROR_EXIT;  // the trailer came first: nothing was tried
    {
        std::lock_guard<std::mutex> guard(d.muxLock);
        if (!d.trailerStarted) {
            headerResult = avformat_write_header(d.output.get(), nullptr);
            d.headerWritten = headerResult >= 0;
            // On the disk at once: a process that dies before the first
            // packet (killed, out of memory) still leaves a file players open.
            if (d.headerWritten)
                avio_flush(d.output->pb);
        }
    }
    if (!d.headerWritten) {
        logLine(kErr, "couldn't write header to ", d.target, ffmpegError(headerResult));
        stopRequested_ = true;
    }
    if (d.hasAudio()) {
        const AudioFormat format = d.audioSource->audioFormat();
        d.chunkBytesPerSample = format.channels * av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat));
    }
    // This encoder is the inputs' reader from now on (a split's previous
    // encoder only drains what is queued and no longer waits).
    d.videoSource->setReaderWakeup(wakeup_);
    if (d.hasAudio())
        d.audioSource->setReaderWakeup(wakeup_);
    d.baseTimeMs = baseTimeMs_;
    while (d.headerWritten) {
        if (paused_ && !stopRequested_) {
            wakeup_->waitUntil([&] { return !paused_ || stopRequested_; });
            continue;
        }
        const bool stopping = stopRequested_;
        const std::uint64_t seen = wakeup_->generation();
        const Impl::Step step = d.step(stopping);
        if (d.gaveUp)
            stopRequested_ = true;
        if (step == Impl::Step::Wrote) {
            lastWriteTime_ = steadyNowNs();
            continue;
        }
        if (stopRequested_) {
            // Asked to stop meanwhile: drain what is queued first.
            if (stopping || step == Impl::Step::Failed)
                break;
            continue;
        }
        if (step == Impl::Step::NothingYet)
            wakeup_->waitUntil([&] { return stopRequested_ || paused_ || d.ready(); });
        else  // the encoder refused this frame: try again with the next input
            wakeup_->waitPast(seen, [&] { return stopRequested_ || paused_; });
    }
    if (d.headerWritten)
        d.flushEncoders();
    writeTrailer();
}

OutputFault Encoder::outputFault() const {
    return impl_->file ? impl_->file->fault() : OutputFault::None;
}

// A file without a single picture (the screen input never delivered one, or
// the encoder could not take any) is no recording, whatever its trailer says.
bool Encoder::outputComplete() const {
    return impl_->outputComplete && impl_->refusedPictures == 0 && impl_->videoFrames > 0;
}

std::int64_t Encoder::refusedPictures() const { return impl_->refusedPictures; }

bool Encoder::writesFile() const { return impl_->file != nullptr; }

bool Encoder::outputNameTaken() const { return impl_->openError == EEXIST; }

int Encoder::fileError() const { return impl_->openError; }

QString Encoder::outputPath() const { return QString::fromUtf8(impl_->filePath); }

bool Encoder::fillingSound() const { return impl_->fillingSound; }
bool Encoder::repeatingPicture() const { return impl_->repeatingPicture; }

void Encoder::resume() {
    paused_ = false;
    lastWriteTime_ = steadyNowNs();
}

void Encoder::writeTrailer() {
    Impl& d = *impl_;
    bool expected = false;
    if (!d.trailerStarted.compare_exchange_strong(expected, true)) {
        // Another thread is closing the output: wait until it has, so that
        // what this caller reads next (the file, its outcome) is final.
        std::lock_guard<std::mutex> guard(d.muxLock);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(d.muxLock);
        logLine(kOk, "write tail");
        const bool trailerWritten = d.headerWritten && av_write_trailer(d.output.get()) >= 0;
        d.outputComplete = d.closeTarget(trailerWritten);
    }
    if (d.videoSource && d.output)
        d.logStats();
    {
        std::lock_guard<std::mutex> guard(finishedLock_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

}  // namespace tavrisk
