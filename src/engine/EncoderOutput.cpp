#include "engine/EncoderOutput.h"

#include "base/RunLog.h"
#include "engine/FfmpegError.h"
#include "platform/Clock.h"
#include "platform/TerminationSignals.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QFileInfo>

#include <cstring>
#include <string>

namespace tavrisk {
namespace {

constexpr std::int64_t kConnectTimeoutNs = 10'000'000'000;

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

}  // namespace

bool EncoderOutput::open(OutputMode mode, const QByteArray& filePath, const QByteArray& rtmpAddress) {
    mode_ = mode;
    filePath_ = filePath;
    const bool streaming = mode == OutputMode::Stream;
    target_ = streaming ? rtmpAddress : filePath;
    AVFormatContext* context = nullptr;
    int allocated = AVERROR_MUXER_NOT_FOUND;
    if (streaming) {
        allocated = avformat_alloc_output_context2(&context, nullptr, "flv", target_.constData());
    } else if (const AVOutputFormat* format = fileFormat(filePath)) {
        allocated = avformat_alloc_output_context2(&context, format, nullptr, nullptr);
    }
    if (!context) {
        logLine(kErr, "couldn't deduce output format form extension", ffmpegError(allocated));
        return false;
    }
    output_.reset(context);
    return true;
}

// A server that accepts the connection and never answers would hold the
// start, and the window with it, for good: the connection is given a bound,
// and a termination signal ends the wait at once.  Once connected, only an
// abandoned output breaks off what waits on the server.
int EncoderOutput::interrupted(void* opaque) {
    const EncoderOutput& self = *static_cast<EncoderOutput*>(opaque);
    if (self.abandoned_)
        return 1;
    const std::int64_t deadline = self.connectDeadlineNs_;
    return deadline != 0 && (steadyNowNs() > deadline || terminationSignalled() || self.openCancelled_);
}

bool EncoderOutput::openTarget() {
    if (!(mode_ == OutputMode::Stream ? openStream() : openFile()))
        return false;
    keepWhatAKilledRecorderLeaves();
    return true;
}

bool EncoderOutput::openStream() {
    // The address is a network URL by design; still, only network
    // protocols may carry it, never a local file behind "file:".
    AVDictionary* raw = nullptr;
    av_dict_set(&raw, "protocol_whitelist", "rtmp,rtmps,rtmpt,rtmpts,tcp,tls", 0);
    const AVIOInterruptCB interrupt{&EncoderOutput::interrupted, this};
    output_->interrupt_callback = interrupt;
    connectDeadlineNs_ = steadyNowNs() + kConnectTimeoutNs;
    const int opened = avio_open2(&output_->pb, target_.constData(), AVIO_FLAG_WRITE, &interrupt, &raw);
    connectDeadlineNs_ = 0;
    DictionaryPtr left(raw);
    if (opened < 0) {
        logLine(kErr, "couldn't open ", target_, ffmpegError(opened));
        return false;
    }
    return true;
}

bool EncoderOutput::openFile() {
    file_ = OutputFile::create(QString::fromUtf8(filePath_), &fileError_);
    if (!file_) {
        logLine(kErr, "couldn't open ", target_, ": ", std::string(std::strerror(fileError_)));
        return false;
    }
    output_->pb = file_->io();
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;
    output_->io_open = refuseFurtherNames;
    return true;
}

void EncoderOutput::keepWhatAKilledRecorderLeaves() {
    if (mode_ == OutputMode::Stream)
        return;
    if (std::strcmp(output_->oformat->name, "matroska") == 0) {
        // A recorder killed outright leaves only what reached the file: close
        // a cluster every tenth of a second and hand it to the file at once,
        // so nearly all of the recording stays playable, and the first
        // picture is in the file as soon as it is encoded.
        av_opt_set_int(output_->priv_data, "cluster_time_limit", 100, 0);
        output_->flush_packets = 1;
        closeFirstPictureCluster_ = true;
    }
    if (std::strcmp(output_->oformat->name, "mp4") == 0) {
        // A plain MP4 is unreadable until its index is written at the end,
        // so a killed recorder would leave nothing.  Fragments of half a
        // second each carry their own index; players read them as any MP4.
        av_opt_set(output_->priv_data, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
        av_opt_set_int(output_->priv_data, "frag_duration", 500000, 0);
        output_->flush_packets = 1;
    }
}

bool EncoderOutput::writeHeader() {
    const int written = avformat_write_header(output_.get(), nullptr);
    headerWritten_ = written >= 0;
    if (!headerWritten_) {
        logLine(kErr, "couldn't write header to ", target_, ffmpegError(written));
        return false;
    }
    // On the disk at once: a process that dies before the first packet
    // (killed, out of memory) still leaves a file players open.
    avio_flush(output_->pb);
    return true;
}

bool EncoderOutput::write(AVPacket* packet) {
    const int written = av_interleaved_write_frame(output_.get(), packet);
    if (written < 0) {
        writeError_ = written;
        return false;
    }
    // The interleaving may still hold the picture back; the stream's count
    // says when it has reached the container.
    if (pictureInContainer_ || !pictureStream_ || pictureStream_->nb_frames == 0)
        return true;
    pictureInContainer_ = true;
    if (closeFirstPictureCluster_) {
        const int flushed = av_write_frame(output_.get(), nullptr);
        if (flushed < 0) {
            writeError_ = flushed;
            return false;
        }
    }
    return true;
}

bool EncoderOutput::close() {
    if (!output_ || closed_)
        return false;
    closed_ = true;
    logLine(kOk, "write tail");
    const bool trailerWritten = headerWritten_ && av_write_trailer(output_.get()) >= 0;
    if (file_) {
        const bool fileClosed = file_->finish();
        output_->pb = nullptr;
        return trailerWritten && fileClosed;
    }
    if (output_->pb && !(output_->oformat->flags & AVFMT_NOFILE))
        avio_closep(&output_->pb);
    return trailerWritten;
}

}  // namespace tavrisk
