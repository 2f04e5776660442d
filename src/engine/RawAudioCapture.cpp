#include "engine/RawAudioCapture.h"

#include "app/RunLog.h"
#include "engine/AudioChunkQueue.h"
#include "engine/FfmpegError.h"
#include "engine/FfmpegPtr.h"
#include "engine/InputDevice.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

namespace tavrisk {
namespace {

AudioFormat formatOf(const AVCodecContext& decoder) {
    AudioFormat format;
    format.sampleRate = decoder.sample_rate;
    format.channels = decoder.ch_layout.nb_channels;
    format.sampleFormat = av_get_packed_sample_fmt(decoder.sample_fmt);
    if (decoder.ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        format.channelMask = decoder.ch_layout.u.mask;
    format.bitRate = decoder.bit_rate;
    return format;
}

constexpr auto kProbeLimit = std::chrono::milliseconds(600);
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// A device that fails for longer than this has its time filled with silence.
constexpr std::int64_t kSilenceAfterNs = 100'000'000;
constexpr std::int64_t kLongestSilentChunkNs = kNsPerSecond;
constexpr auto kRetryInterval = std::chrono::milliseconds(10);

// The frame's samples interleaved into one new buffer (planar decoders too).
AvBuffer interleave(const AVFrame* frame, int channels, int* size) {
    const auto format = AVSampleFormat(frame->format);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    *size = frame->nb_samples * channels * bytesPerSample;
    AvBuffer chunk = allocBuffer(std::size_t(*size));
    if (!chunk || *size <= 0)
        return nullptr;
    if (!av_sample_fmt_is_planar(format) || channels == 1) {
        std::memcpy(chunk.get(), frame->data[0], std::size_t(*size));
        return chunk;
    }
    std::uint8_t* out = chunk.get();
    for (int sample = 0; sample < frame->nb_samples; ++sample) {
        for (int channel = 0; channel < channels; ++channel) {
            std::memcpy(out, frame->extended_data[channel] + sample * bytesPerSample, bytesPerSample);
            out += bytesPerSample;
        }
    }
    return chunk;
}

}  // namespace

struct RawAudioCapture::Impl {
    InputContextPtr input;
    CodecContextPtr decoder;
    int streamIndex = -1;
    bool sinkMonitor = false;  // set by open, read by probe on the same thread
    AudioChunkQueue queue;
    std::future<bool> probeResult;
    std::atomic<std::int64_t> baseTime{0};
    // The steady time at which the recording clock reads baseTime; set with
    // it, or by the first chunk when not given.
    std::atomic<std::int64_t> startTime{0};
    std::atomic<bool> timingStarted{false};
    // The sound's time line starts again at the next chunk read.
    std::atomic<bool> timelineRestart{true};
    std::int64_t lastStamp = 0;  // capture thread only
    // Steady time up to which sound, heard or silent, has been queued; 0 when
    // unknown (before the first chunk and after a pause).  Capture thread only.
    std::int64_t coveredUntil = 0;
    bool fillingSilence = false;  // capture thread only
    double lastReadMs = 0.0;     // capture thread only: lastStamp before rounding
    // The sound's own clock; the capture thread feeds it, the encoder asks it.
    mutable std::mutex clockLock;
    SoundClock soundClock;
    std::uint64_t timeline = 0;
    int sampleRate = 0;
    // Fixed at open, before any thread starts: encoders of later files read
    // it while the capture thread may be closing the decoder.
    AudioFormat format;

    void close() {
        decoder.reset();
        input.reset();
        streamIndex = -1;
    }
    std::int64_t nextTimestamp() {
        const std::int64_t now = steadyNowNs();
        if (!timingStarted.load()) {
            startTime = now;
            timingStarted = true;
        }
        const std::int64_t sinceStart = now - startTime.load();
        lastReadMs = double(baseTime.load()) + double(sinceStart) / 1e6;
        const std::int64_t stamp = baseTime.load() + sinceStart / 1000000;
        if (timelineRestart.exchange(false)) {
            lastStamp = stamp;
            std::lock_guard<std::mutex> guard(clockLock);
            soundClock.restart(sampleRate);
            ++timeline;
            return lastStamp;
        }
        // A device that hands over several packets at once would otherwise
        // stamp them alike, and the queue keeps only one chunk per stamp.
        lastStamp = std::max(stamp, lastStamp + 1);
        return lastStamp;
    }
    // Places a chunk read at the last stamp on the sound's time line.
    SoundMark mark(int samples) {
        std::lock_guard<std::mutex> guard(clockLock);
        const std::int64_t position = soundClock.add(lastReadMs, samples);
        return {timeline, position, soundClock.timeOf(position)};
    }
    // The encoder takes sound first and picks pictures by its clock: while the
    // device fails (a sound server that died), silence keeps that clock and
    // so the pictures going.  lastDataTime stays where the device left it, so
    // the watchdog still restarts the inputs.
    void fillSilence(std::int64_t now, const AudioFormat& format) {
        if (coveredUntil == 0 || format.sampleRate <= 0 || format.channels <= 0) {
            coveredUntil = now;
            return;
        }
        if (now - coveredUntil < kSilenceAfterNs)
            return;
        if (!fillingSilence) {
            logLine(kNotice, "audio device delivers nothing, recording silence");
            fillingSilence = true;
        }
        while (now - coveredUntil >= kSilenceAfterNs) {
            const std::int64_t spanNs = std::min(now - coveredUntil, kLongestSilentChunkNs);
            const int samples = int(spanNs * format.sampleRate / kNsPerSecond);
            const auto sampleFormat = AVSampleFormat(format.sampleFormat);
            const int size = samples * format.channels * av_get_bytes_per_sample(sampleFormat);
            AvBuffer chunk = allocBuffer(std::size_t(size));
            if (!chunk || size <= 0)
                return;
            std::uint8_t* planes[1] = {chunk.get()};
            av_samples_set_silence(planes, 0, samples, format.channels, sampleFormat);
            const std::int64_t stamp = nextTimestamp();
            queue.push(stamp, std::move(chunk), size, mark(samples));
            coveredUntil += std::int64_t(samples) * kNsPerSecond / format.sampleRate;
        }
    }
    void heard(std::int64_t now) {
        coveredUntil = now;
        fillingSilence = false;
    }

    bool probeBody() {
        const int found = avformat_find_stream_info(input.get(), nullptr);
        if (found < 0) {
            logLine(kErr, "couldn't find audio stream information", ffmpegError(found));
            return false;
        }
        PacketPtr packet(av_packet_alloc());
        return packet && av_read_frame(input.get(), packet.get()) >= 0;
    }
};

RawAudioCapture::RawAudioCapture() : impl_(std::make_unique<Impl>()) {}

RawAudioCapture::~RawAudioCapture() {
    join();
    joinProbe();
}

void RawAudioCapture::joinProbe() {
    std::lock_guard<std::mutex> guard(probeThreadLock_);
    probeThread_.join();
}

// The thread body holds no owner of this worker: the last owner's release
// joins it and never runs on the thread it joins.
void RawAudioCapture::start() {
    runThread_.start("audio-capture", [this] { run(); });
}

bool RawAudioCapture::started() const {
    return runThread_.started();
}

void RawAudioCapture::join() {
    runThread_.join();
}

int RawAudioCapture::open(const QByteArray& formatName, const QByteArray& deviceName) {
    joinProbe();
    Impl& d = *impl_;
    d.close();
    d.format = {};
    const int opened = openCaptureInput(d.input, formatName, deviceName, nullptr, &d.sinkMonitor);
    if (opened < 0) {
        logLine(kErr, "couldn't open input audio stream", ffmpegError(opened));
        return -1;
    }
    for (unsigned i = 0; i < d.input->nb_streams; ++i) {
        if (d.input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            d.streamIndex = int(i);
            break;
        }
    }
    if (d.streamIndex < 0) {
        logLine(kErr, "couldn't find an audio stream");
        return -1;
    }
    const AVCodecParameters* parameters = d.input->streams[d.streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        logLine(kErr, "couldn't find codec when init audio dev");
        return -1;
    }
    d.decoder.reset(avcodec_alloc_context3(codec));
    int decoderOpened = d.decoder ? avcodec_parameters_to_context(d.decoder.get(), parameters) : AVERROR(ENOMEM);
    if (decoderOpened >= 0)
        decoderOpened = avcodec_open2(d.decoder.get(), codec, nullptr);
    if (decoderOpened < 0) {
        logLine(kErr, "couldn't open codec when init audio dev", ffmpegError(decoderOpened));
        return -1;
    }
    {
        std::lock_guard<std::mutex> guard(d.clockLock);
        d.sampleRate = d.decoder->sample_rate;
    }
    d.format = formatOf(*d.decoder);
    lastDataTime = steadyNowNs();
    return 0;
}

bool RawAudioCapture::probe() {
    if (!impl_->input)
        return false;
    joinProbe();
    auto promise = std::make_shared<std::promise<bool>>();
    impl_->probeResult = promise->get_future();
    {
        std::lock_guard<std::mutex> guard(probeThreadLock_);
        probeThread_ = WorkerThread("audio-probe", [this, promise] {
            try {
                promise->set_value(impl_->probeBody());
            } catch (const std::exception& e) {
                std::cout << e.what() << std::endl;
                promise->set_value(false);
            } catch (...) {
                std::cout << "unknow err" << std::endl;
                promise->set_value(false);
            }
        });
    }
    if (impl_->probeResult.wait_for(kProbeLimit) != std::future_status::ready) {
        // A sink that renders in long blocks (a null sink with no other
        // client) hands its monitor the first packet only when the block
        // ends, seconds later.  The source opened and nothing failed: it is
        // working, just not yet.  Any other device that stays silent is not.
        return impl_->sinkMonitor;
    }
    return impl_->probeResult.get();
}

void RawAudioCapture::run() {
    // A probe that outlasted its wait may still be reading the device.
    joinProbe();
    Impl& d = *impl_;
    if (!enabled)
        return;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    lastDataTime = steadyNowNs();
    if (!d.input || !d.decoder || !frame || !packet) {
        d.close();
        return;
    }
    const int channels = d.decoder->ch_layout.nb_channels;
    const AudioFormat format = audioFormat();
    d.coveredUntil = 0;
    while (!stopRequested) {
        const int read = av_read_frame(d.input.get(), packet.get());
        if (read < 0) {
            logLine(kNotice, "read audio stream failed", ffmpegError(read));
            if (paused)
                d.coveredUntil = 0;
            else
                d.fillSilence(steadyNowNs(), format);
            // A failing device must not spin the thread; a stop ends the pause.
            flagsChanged->waitFor(kRetryInterval, [this] { return bool(stopRequested); });
            continue;
        }
        if (paused)
            d.coveredUntil = 0;  // the pause is no gap to fill
        if (paused || packet->stream_index != d.streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const std::int64_t timestamp = d.nextTimestamp();
        const int sent = avcodec_send_packet(d.decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0) {
            logLine(kErr, "audio decode err", ffmpegError(sent));
            continue;
        }
        while (avcodec_receive_frame(d.decoder.get(), frame.get()) >= 0) {
            int size = 0;
            AvBuffer chunk = interleave(frame.get(), channels, &size);
            if (!chunk) {
                av_frame_unref(frame.get());
                continue;
            }
            const SoundMark mark = d.mark(frame->nb_samples);
            av_frame_unref(frame.get());
            lastDataTime = steadyNowNs();
            d.heard(lastDataTime);
            d.queue.push(timestamp, std::move(chunk), size, mark);
        }
    }
    d.close();
}

void RawAudioCapture::setBaseTime(std::int64_t ms, std::optional<std::int64_t> atSteadyNs) {
    impl_->timingStarted = false;
    impl_->baseTime = ms;
    if (atSteadyNs) {
        impl_->startTime = *atSteadyNs;
        impl_->timingStarted = true;
    }
    impl_->timelineRestart = true;
}

void RawAudioCapture::resume() {
    lastDataTime = steadyNowNs();
    paused = false;
}

AudioChunk RawAudioCapture::pop() {
    auto popped = impl_->queue.pop();
    if (!popped)
        return {};
    audioClockMs = popped->timestampMs;
    AudioChunk chunk;
    chunk.data = std::unique_ptr<std::uint8_t, void (*)(void*)>(popped->data.release(), av_free);
    chunk.size = popped->size;
    chunk.mark = popped->mark;
    return chunk;
}

double RawAudioCapture::capturedAtMs(const SoundMark& mark, std::int64_t samplesAfter) const {
    const Impl& d = *impl_;
    std::lock_guard<std::mutex> guard(d.clockLock);
    if (mark.timeline == d.timeline)
        return d.soundClock.timeOf(mark.position + samplesAfter);
    // A time line that has since restarted (a pause): what was known then.
    return d.sampleRate > 0 ? mark.capturedAtMs + double(samplesAfter) * 1000.0 / d.sampleRate : mark.capturedAtMs;
}

void RawAudioCapture::setReaderWakeup(std::shared_ptr<ReaderWakeup> wakeup) {
    impl_->queue.setWakeup(std::move(wakeup));
}

void RawAudioCapture::clearFrames() { impl_->queue.clear(); }
std::size_t RawAudioCapture::queuedChunks() const { return impl_->queue.size(); }
std::int64_t RawAudioCapture::droppedChunks() const { return impl_->queue.droppedChunks(); }

AudioFormat RawAudioCapture::audioFormat() const { return impl_->format; }

}  // namespace tavrisk
