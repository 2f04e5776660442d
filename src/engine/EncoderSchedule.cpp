// What goes into the file next: sound first up to the next video slot, then
// the picture captured at that slot's time; and what stands in for an input
// that stalls.
#include "engine/EncoderImpl.h"

#include "base/RunLog.h"
#include "engine/FfmpegError.h"
#include "engine/FramePool.h"
#include "platform/Clock.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>

namespace tavrisk {
namespace {

// The silence runs with the screen, so sound that comes back lies at most a
// stall's detection time (3 s) past it; more than this is a clock that
// jumped, not a gap worth filling.
constexpr std::int64_t kLongestGapSeconds = 10;

}  // namespace

Encoder::Impl::Step Encoder::Impl::writeVideo(std::int64_t targetMs) {
    const VideoFrameView view = videoSource->pop(targetMs);
    if (!view)
        return Step::NothingYet;
    AVFrame* frame = picture.get();
    const int width = frame->width;
    const int lumaSize = width * frame->height;
    // The picture shares the queue's buffer with the encoder, which keeps it
    // for as long as it needs it: no copy per frame.
    auto* base = const_cast<std::uint8_t*>(view.data);
    frame->buf[0] = shareAsBuffer(view.keepAlive, view.data, std::size_t(view.size));
    frame->data[0] = base;
    frame->data[1] = base + lumaSize;
    frame->data[2] = base + lumaSize * 5 / 4;
    frame->linesize[0] = width;
    frame->linesize[1] = frame->linesize[2] = width / 2;
    frame->pts = videoFrames;
    const int sent = avcodec_send_frame(videoEncoder.get(), frame);
    av_buffer_unref(&frame->buf[0]);
    if (sent < 0) {
        ++refusedPictures;
        logLine(kErr, "encode video err", ffmpegError(sent));
        return Step::Failed;
    }
    ++videoFrames;
    if (!drain(videoEncoder.get(), videoStream)) {
        if (!trailerStarted)
            logLine(kErr, "failed to write video frame", ffmpegError(writeError));
        gaveUp = true;
        return Step::Failed;
    }
    return Step::Wrote;
}

Encoder::Impl::Step Encoder::Impl::writeAudio() {
    const AudioChunk chunk = audioSource->pop();
    if (!chunk)
        return Step::NothingYet;
    const std::int64_t samples = chunkBytesPerSample > 0 ? chunk.size / chunkBytesPerSample : 0;
    if (!soundTaken && audioSource->capturedAtMs(chunk.mark, samples) <= double(*startMs))
        return Step::Wrote;  // sound the device buffered before the first frame: not part of this file
    soundTaken = true;
    if (soundFilled)
        return writeAfterSilence(chunk, samples);
    return writeChunk(chunk, 0, samples);
}

// Sound that comes back after silence stood in for it goes where it was
// captured: a sound server that renders the time it missed at once hands
// over sound the silence already covers, and a device that lost that time
// starts later than where the silence ends.
Encoder::Impl::Step Encoder::Impl::writeAfterSilence(const AudioChunk& chunk, std::int64_t samples) {
    std::int64_t skip = samplesAlreadyFilled(chunk.mark);
    if (skip >= samples)
        return Step::Wrote;  // all of it lies within the silence
    if (skip < 0) {
        if (!appendSilence(-skip))
            return Step::Failed;
        skip = 0;
    }
    soundFilled = false;
    fillingSound = false;
    return writeChunk(chunk, skip, samples);
}

std::int64_t Encoder::Impl::samplesAlreadyFilled(const SoundMark& mark) const {
    const double filledUntil = audioSource->capturedAtMs(lastChunk, samplesTaken - samplesBeforeLastChunk);
    const double chunkAt = audioSource->capturedAtMs(mark, 0);
    const std::int64_t rate = audioSource->audioFormat().sampleRate;
    const std::int64_t samples = std::llround((filledUntil - chunkAt) * double(rate) / 1000.0);
    return std::max(samples, -kLongestGapSeconds * rate);
}

// Appends a chunk's samples from `from` on; the file's sound time line
// follows the chunk from there.
Encoder::Impl::Step Encoder::Impl::writeChunk(const AudioChunk& chunk, std::int64_t from, std::int64_t samples) {
    lastChunk = chunk.mark;
    samplesBeforeLastChunk = samplesTaken - from;
    samplesTaken += samples - from;
    const int offset = int(from * chunkBytesPerSample);
    if (!staging.append(chunk.data.get() + offset, chunk.size - offset, audioSink())) {
        if (!trailerStarted)
            logLine(kErr, "failed to write audio frame", ffmpegError(writeError));
        gaveUp = true;
        return Step::Failed;
    }
    return Step::Wrote;
}

// One video slot of silence, for sound that has stopped coming while the
// screen goes on.
Encoder::Impl::Step Encoder::Impl::writeSilence() {
    if (!fillingSound.exchange(true))
        logLine(kWarning, "sound input delivers nothing, writing silence in its place");
    soundFilled = true;
    const int rate = audioSource->audioFormat().sampleRate;
    const std::int64_t slot = std::max<std::int64_t>(1, rate / std::max(1, videoSource->frameRate()));
    return appendSilence(slot) ? Step::Wrote : Step::Failed;
}

bool Encoder::Impl::appendSilence(std::int64_t samples) {
    const AudioFormat format = audioSource->audioFormat();
    const int size = int(samples) * chunkBytesPerSample;
    if (size <= 0)
        return true;
    AvBuffer silence = allocBuffer(std::size_t(size));
    if (!silence)
        return false;
    std::uint8_t* planes[1] = {silence.get()};
    av_samples_set_silence(planes, 0, int(samples), format.channels, AVSampleFormat(format.sampleFormat));
    samplesTaken += samples;
    if (!staging.append(silence.get(), size, audioSink())) {
        gaveUp = true;
        return false;
    }
    return true;
}

bool Encoder::Impl::soundStalled() const {
    return soundTaken && steadyNowNs() - audioSource->lastQueuedTime() > kInputStallNs;
}

bool Encoder::Impl::pictureStalled() const {
    return steadyNowNs() - videoSource->lastFrameTime() > kInputStallNs;
}

// Sound is due, none is queued, the sound input has stalled, and the screen
// has already passed the next slot.
bool Encoder::Impl::fillSoundNow() const {
    return audioSource->queuedChunks() == 0 && soundStalled() && videoSource->hasFrameAfter(pictureTargetMs());
}

// The picture is due, none newer is queued, the screen input has stalled,
// and the sound goes on past this slot.
bool Encoder::Impl::repeatPictureNow() const {
    return hasAudio() && pictureStalled() && audioSource->queuedChunks() > 0;
}

// Sound is written first, up to the next video slot; a file's first chunk
// comes before its first slot, which needs it to know where the sound stands.
//
// Until the first picture is in the container, sound goes further ahead: the
// interleaving hands a picture on only once the other stream has a packet at
// or after it, and the sound encoder's packets lag what it was given by its
// padding and a frame.  The sound is there (the device's backlog), so the
// first picture reaches the file without waiting for the next one.
bool Encoder::Impl::soundDue() const {
    if (!hasAudio())
        return false;
    if (!soundTaken)
        return true;
    if (!pictureInContainer) {
        const std::int64_t lead = audioEncoder->initial_padding + std::max(1, audioEncoder->frame_size);
        return audioSamples < std::int64_t(videoTime() * audioEncoder->sample_rate) + lead;
    }
    return audioTime() < videoTime();
}

// The recording-clock time whose screen belongs in the next video slot.
//
// This used to be the stamp of the sound chunk taken last, which is neither
// the sound of this slot nor a steady clock: it is the moment that chunk was
// read, and chunks end anywhere from 0 to a chunk plus an AAC frame (up to
// ~40 ms) past the slot, and come in bursts read within a millisecond or two.
// The chosen frame jumped a frame either way with the beat of chunk, AAC
// frame and slot lengths, the start-up burst (the sound server's backlog,
// hundreds of ms stamped within a few) put the first second off, and the
// lookup then took whatever frame was newest even when the frame for the
// target was still being converted.  Now the slot's own sample is located on
// the sound's time line (counted samples, placed by the input's SoundClock)
// and the frame is chosen only once a later frame shows the capture has
// passed it (ready()).
std::int64_t Encoder::Impl::slotTargetMs() const {
    const std::int64_t frameRate = std::max(1, videoSource->frameRate());
    if (!hasAudio())
        return baseTimeMs + std::int64_t(videoTime() * 1000.0);
    const std::int64_t slotSample = videoFrames * audioEncoder->sample_rate / frameRate;
    return std::int64_t(std::floor(audioSource->capturedAtMs(lastChunk, slotSample - samplesBeforeLastChunk)));
}

// The newest picture at or before this time goes into the next slot: the one
// grabbed nearest the slot's own instant.
//
// The screen is grabbed on the same grid as the slots (both count from the
// recording's start), so a picture's stamp falls on its slot's instant or a
// millisecond past it.  Looking up at the instant itself then took the grab
// before, and every picture reached the file a whole frame after the sound
// heard with it.  Half a frame of lead keeps each slot's picture within half
// a frame of the slot, early or late.
std::int64_t Encoder::Impl::pictureTargetMs() const {
    return slotTargetMs() + 500 / std::max(1, videoSource->frameRate());
}

// Whether the next step can be taken without waiting for the inputs.
bool Encoder::Impl::ready() const {
    if (!startMs)
        return videoSource->oldestFrameStamp().has_value();
    if (soundDue())
        return audioSource->queuedChunks() > 0 || fillSoundNow();
    return videoSource->hasFrameAfter(pictureTargetMs()) || repeatPictureNow();
}

Encoder::Impl::Step Encoder::Impl::step(bool stopping) {
    if (!startMs) {
        // A sound input hands over at once what it buffered since it was
        // opened; the file begins with the picture instead.
        startMs = videoSource->oldestFrameStamp();
        if (!startMs)
            return Step::NothingYet;
    }
    if (soundDue())
        return fillSoundNow() ? writeSilence() : writeAudio();
    const std::int64_t target = pictureTargetMs();
    // When stopping, what is queued is all there will be.
    if (!stopping && !videoSource->hasFrameAfter(target)) {
        if (!repeatPictureNow())
            return Step::NothingYet;
        if (!repeatingPicture.exchange(true))
            logLine(kWarning, "screen input delivers nothing, repeating its last picture");
        return writeVideo(target);
    }
    repeatingPicture = false;
    return writeVideo(target);
}

AudioStaging::FrameSink Encoder::Impl::audioSink() {
    return [this](AVFrame* frame) {
        frame->pts = audioSamples;
        audioSamples += frame->nb_samples;
        if (avcodec_send_frame(audioEncoder.get(), frame) < 0)
            return true;  // a frame the encoder refused is skipped, not fatal
        return drain(audioEncoder.get(), audioStream);
    };
}


}  // namespace tavrisk
