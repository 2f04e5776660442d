#include "engine/RawAudioCapture.h"

#include "base/RunLog.h"
#include "engine/Locked.h"
#include "engine/RecordingClock.h"
#include "engine/AudioChunkQueue.h"
#include "engine/FfmpegError.h"
#include "engine/FfmpegPtr.h"
#include "engine/InputDevice.h"
#include "platform/CaptureDevices.h"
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
// How long a stop lets the capture loop finish the read it is in before the
// read is broken off.
constexpr auto kStopGrace = std::chrono::milliseconds(100);

std::int64_t realNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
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
    OpenedInput opened;  // set by open, read by the controller's thread
    // Breaks off the device's reads: for good (a stop), or past a deadline
    // (the probe's, real steady time, 0 for none).  Inputs that heed no
    // interrupt are broken off at the sound server instead.
    std::atomic<bool> cutOff{false};
    std::atomic<std::int64_t> readDeadlineNs{0};
    std::atomic<bool> loopEnded{false};
    // Steady time of the last chunk queued, heard or silent.
    std::atomic<std::int64_t> lastQueued{0};
    AudioChunkQueue queue;
    std::future<bool> probeResult;
    // Shared with the screen input; replaced only before the loop runs.
    Locked<std::shared_ptr<RecordingClock>> clock{std::make_shared<RecordingClock>()};
    std::shared_ptr<RecordingClock> currentClock() {
        return clock.with([](const auto& c) { return c; });
    }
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
    bool pastDeadline() const {
        const std::int64_t deadline = readDeadlineNs.load();
        return deadline != 0 && realNowNs() >= deadline;
    }
    std::int64_t nextTimestamp() {
        const RecordingClock::Reading reading = currentClock()->read(steadyNowNs());
        lastReadMs = reading.exactMs;
        const std::int64_t stamp = reading.ms;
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
        // A device that was stopped and lost that time: the chunks from the
        // next read on are placed by a time line of their own.
        if (soundClock.lostTime() && !timelineRestart.exchange(true))
            logLine(kNotice, "audio device lost time while it stalled, its time line starts again");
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
            lastQueued = steadyNowNs();
            coveredUntil += std::int64_t(samples) * kNsPerSecond / format.sampleRate;
        }
    }
    // A source whose first sound comes late (the monitor of a sink that still
    // renders a long block) would start the recording only then: the
    // encoder takes sound first.  Silence from the recording's start up to
    // where that sound begins keeps the first pictures.
    void leadIn(std::int64_t soundBegins, const AudioFormat& format) {
        fillingSilence = true;  // expected, not worth a notice
        fillSilence(soundBegins, format);
        fillingSilence = false;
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
        // Broken off at the limit, the search may still report success with
        // what opening the device buffered: that is no sign it delivers.
        if (pastDeadline())
            return false;
        PacketPtr packet(av_packet_alloc());
        return packet && av_read_frame(input.get(), packet.get()) >= 0;
    }
};

RawAudioCapture::RawAudioCapture() : impl_(std::make_unique<Impl>()) {}

// The last owner of an input nobody stopped ends its loop rather than wait
// for ever on it.
RawAudioCapture::~RawAudioCapture() {
    requestStop();
    join();
    cutOffProbe();
    // Closed while this object is whole: closing may still ask interrupted().
    impl_->close();
}

int RawAudioCapture::interrupted(void* opaque) {
    const auto* self = static_cast<const RawAudioCapture*>(opaque);
    return self->stopRequested_ || self->impl_->cutOff || self->impl_->pastDeadline();
}

void RawAudioCapture::breakOffReads() {
    impl_->cutOff = true;
    if (!impl_->opened.soundStream.isEmpty())
        endSoundStream(impl_->opened.soundStream);
}

void RawAudioCapture::cutOffProbe() {
    std::lock_guard<std::mutex> guard(probeThreadLock_);
    if (probeThread_.running() && !probeThread_.ended())
        breakOffReads();
    probeThread_.join();
}

void RawAudioCapture::joinProbe() {
    std::lock_guard<std::mutex> guard(probeThreadLock_);
    probeThread_.join();
}

// The thread body holds no owner of this worker: the last owner's release
// joins it and never runs on the thread it joins.
void RawAudioCapture::start() {
    impl_->loopEnded = false;
    runThread_.start("audio-capture", [this] { run(); });
}

bool RawAudioCapture::started() const {
    return runThread_.started();
}

void RawAudioCapture::join() {
    // A stopped loop ends after its current read; a read on a device that
    // sends nothing (a suspended source) never returns by itself.
    if (stopRequested_ && runThread_.started() &&
        !flagsChanged_->waitFor(kStopGrace, [this] { return impl_->loopEnded.load(); }))
        breakOffReads();
    runThread_.join();
}

int RawAudioCapture::open(const QByteArray& formatName, const QByteArray& deviceName) {
    cutOffProbe();
    Impl& d = *impl_;
    d.close();
    d.format = {};
    d.cutOff = false;
    d.opened = {};
    const AVIOInterruptCB interrupt{&RawAudioCapture::interrupted, this};
    const int opened = openCaptureInput(d.input, formatName, deviceName, nullptr, &d.opened, &interrupt);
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
    lastDataTime_ = steadyNowNs();
    return 0;
}

bool RawAudioCapture::probe() {
    Impl& d = *impl_;
    if (!d.input)
        return false;
    cutOffProbe();
    // The sound server knows at once whether the source captures, and a
    // null sink with no other client hands its monitor the first packet
    // seconds later: no reason to wait for it.
    const QByteArray& stream = d.opened.soundStream;
    if (!stream.isEmpty() && soundStreamState(stream) == SoundStreamState::Running)
        return true;
    auto promise = std::make_shared<std::promise<bool>>();
    d.probeResult = promise->get_future();
    d.readDeadlineNs = realNowNs() + std::chrono::nanoseconds(kProbeLimit).count();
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
    bool delivered = false;
    const bool answered = d.probeResult.wait_for(kProbeLimit) == std::future_status::ready;
    if (answered) {
        delivered = d.probeResult.get();
    } else if (!stream.isEmpty()) {
        // Still capturing for us now (the server resumed the source late):
        // working, just not yet.  A suspended source sends nothing at all.
        const SoundStreamState state = soundStreamState(stream);
        delivered = state == SoundStreamState::Running || (state == SoundStreamState::Unknown && d.opened.sinkMonitor);
        if (state == SoundStreamState::Suspended)
            logLine(kErr, "audio source is suspended and delivers nothing");
    }
    if (!delivered)
        logLine(kErr, "audio device failed its test");
    // What the test still reads is broken off, so that nothing waits on it.
    if (answered)
        joinProbe();
    else
        cutOffProbe();
    d.readDeadlineNs = 0;
    return delivered;
}

void RawAudioCapture::run() {
    capture();
    impl_->loopEnded = true;
    flagsChanged_->notify();
}

void RawAudioCapture::capture() {
    // A probe that outlasted its wait may still be reading the device.
    cutOffProbe();
    Impl& d = *impl_;
    if (!enabled_)
        return;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    lastDataTime_ = steadyNowNs();
    d.lastQueued = lastDataTime_.load();
    if (!d.input || !d.decoder || !frame || !packet) {
        d.close();
        return;
    }
    const int channels = d.decoder->ch_layout.nb_channels;
    const AudioFormat format = audioFormat();
    // Known when the session set the clock's zero before starting the loop.
    d.coveredUntil = d.currentClock()->zeroNs().value_or(0);
    bool awaitingFirstSound = d.coveredUntil != 0;
    const int bytesPerSecond =
        format.sampleRate * format.channels * av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat));
    while (!stopRequested_) {
        const int read = av_read_frame(d.input.get(), packet.get());
        if (read < 0 && stopRequested_)
            break;
        if (read < 0) {
            logLine(kNotice, "read audio stream failed", ffmpegError(read));
            if (paused_)
                d.coveredUntil = 0;
            else
                d.fillSilence(steadyNowNs(), format);
            // A failing device must not spin the thread; a stop ends the pause.
            flagsChanged_->waitFor(kRetryInterval, [this] { return bool(stopRequested_); });
            continue;
        }
        if (paused_)
            d.coveredUntil = 0;  // the pause is no gap to fill
        if (paused_ || packet->stream_index != d.streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        if (awaitingFirstSound && bytesPerSecond > 0) {
            const std::int64_t packetNs = std::int64_t(packet->size) * kNsPerSecond / bytesPerSecond;
            d.leadIn(steadyNowNs() - packetNs, format);
        }
        awaitingFirstSound = false;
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
            lastDataTime_ = steadyNowNs();
            d.heard(lastDataTime_);
            d.queue.push(timestamp, std::move(chunk), size, mark);
            d.lastQueued = lastDataTime_.load();
        }
    }
    d.close();
}

void RawAudioCapture::setClock(std::shared_ptr<RecordingClock> clock) {
    *impl_->clock.lock() = std::move(clock);
    impl_->timelineRestart = true;
}

void RawAudioCapture::resume() {
    lastDataTime_ = steadyNowNs();
    impl_->lastQueued = lastDataTime_.load();
    paused_ = false;
}

AudioChunk RawAudioCapture::pop() {
    auto popped = impl_->queue.pop();
    if (!popped)
        return {};
    audioClockMs_ = popped->timestampMs;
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
std::int64_t RawAudioCapture::lastQueuedTime() const { return impl_->lastQueued; }
std::size_t RawAudioCapture::queuedChunks() const { return impl_->queue.size(); }
std::int64_t RawAudioCapture::droppedChunks() const { return impl_->queue.droppedChunks(); }

AudioFormat RawAudioCapture::audioFormat() const { return impl_->format; }

}  // namespace tavrisk
