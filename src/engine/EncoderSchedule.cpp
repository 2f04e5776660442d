#include "engine/EncoderSchedule.h"

#include "base/RunLog.h"
#include "engine/EncoderOutput.h"
#include "engine/EncoderSources.h"
#include "engine/EncoderStreams.h"
#include "engine/FfmpegError.h"
#include "engine/FramePool.h"
#include "engine/VideoFrameQueue.h"
#include "platform/Clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrisk {
namespace {

// The silence runs with the screen, so sound that comes back lies at most a
// stall's detection time (3 s) past it; more than this is a clock that
// jumped, not a gap worth filling.
constexpr std::int64_t kLongestGapSeconds = 10;

}  // namespace

EncoderSchedule::EncoderSchedule(PictureFeed& video, CodecStream& pictures, SoundFeed* sound,
                                 CodecStream* sounds, AudioStaging& staging, EncoderOutput& output)
    : video_(video), pictures_(pictures), sound_(sounds ? sound : nullptr), sounds_(sound ? sounds : nullptr),
      staging_(staging), output_(output), picture_(av_frame_alloc()) {
    if (picture_) {
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = pictures_.codec()->width;
        picture_->height = pictures_.codec()->height;
    }
    if (hasSound()) {
        const AudioFormat format = sound_->audioFormat();
        chunkBytesPerSample_ = format.channels * av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat));
    }
}

double EncoderSchedule::pictureTime() const {
    return double(report_.picturesWritten) * av_q2d(pictures_.codec()->time_base);
}

double EncoderSchedule::soundTime() const {
    return hasSound() ? double(report_.soundSamplesWritten) / sounds_->codec()->sample_rate : 0.0;
}

// A write the output refused ends this file: the loop stops and the watchdog
// restarts the recording.  An output given up on by the stop says so itself.
void EncoderSchedule::failedWrite(const char* what) {
    if (report_.encoderFailed)
        return;  // the encoder failed first, and said so
    if (!output_.abandoned())
        logLine(kErr, what, ffmpegError(output_.writeError()));
    report_.gaveUp = true;
}

void EncoderSchedule::failedEncoder(const char* what, const CodecStream& codec) {
    logLine(kErr, what, ffmpegError(codec.refusal()));
    report_.encoderFailed = true;
    report_.gaveUp = true;
}

// Everything still inside the encoders goes into the file before its trailer.
void EncoderSchedule::flush() {
    if (hasSound()) {
        const bool shortLast = sounds_->codec()->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        staging_.flush(soundSink(), shortLast);
        sounds_->send(nullptr, output_);
    }
    pictures_.send(nullptr, output_);
}

EncoderSchedule::Step EncoderSchedule::writePicture(std::int64_t targetMs) {
    const VideoFrameView view = video_.pop(targetMs);
    if (!view)
        return Step::NothingYet;
    AVFrame* frame = picture_.get();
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
    frame->pts = report_.picturesWritten;
    const CodecStream::Sent sent = pictures_.send(frame, output_);
    av_buffer_unref(&frame->buf[0]);
    if (sent == CodecStream::Sent::Refused) {
        failedEncoder("encode video err", pictures_);
        return Step::Failed;
    }
    ++report_.picturesWritten;
    if (sent == CodecStream::Sent::WriteFailed) {
        failedWrite("failed to write video frame");
        return Step::Failed;
    }
    return Step::Wrote;
}

EncoderSchedule::Step EncoderSchedule::writeSound() {
    const AudioChunk chunk = sound_->pop();
    if (!chunk)
        return Step::NothingYet;
    const std::int64_t samples = chunkBytesPerSample_ > 0 ? chunk.size / chunkBytesPerSample_ : 0;
    if (!soundTaken_ && sound_->capturedAtMs(chunk.mark, samples) <= double(*startMs_))
        return Step::Wrote;  // sound the device buffered before the first frame: not part of this file
    soundTaken_ = true;
    if (soundFilled_)
        return writeAfterSilence(chunk, samples);
    return writeChunk(chunk, 0, samples);
}

// Sound that comes back after silence stood in for it goes where it was
// captured: a sound server that renders the time it missed at once hands
// over sound the silence already covers, and a device that lost that time
// starts later than where the silence ends.
EncoderSchedule::Step EncoderSchedule::writeAfterSilence(const AudioChunk& chunk, std::int64_t samples) {
    std::int64_t skip = samplesAlreadyFilled(chunk.mark);
    if (skip >= samples)
        return Step::Wrote;  // all of it lies within the silence
    if (skip < 0) {
        if (!appendSilence(-skip))
            return Step::Failed;
        skip = 0;
    }
    soundFilled_ = false;
    report_.fillingSound = false;
    return writeChunk(chunk, skip, samples);
}

std::int64_t EncoderSchedule::samplesAlreadyFilled(const SoundMark& mark) const {
    const double filledUntil = sound_->capturedAtMs(lastChunk_, samplesTaken_ - samplesBeforeLastChunk_);
    const double chunkAt = sound_->capturedAtMs(mark, 0);
    const std::int64_t rate = sound_->audioFormat().sampleRate;
    const std::int64_t samples = std::llround((filledUntil - chunkAt) * double(rate) / 1000.0);
    return std::max(samples, -kLongestGapSeconds * rate);
}

// Appends a chunk's samples from `from` on; the file's sound time line
// follows the chunk from there.
EncoderSchedule::Step EncoderSchedule::writeChunk(const AudioChunk& chunk, std::int64_t from, std::int64_t samples) {
    lastChunk_ = chunk.mark;
    samplesBeforeLastChunk_ = samplesTaken_ - from;
    samplesTaken_ += samples - from;
    const int offset = int(from * chunkBytesPerSample_);
    if (!staging_.append(chunk.data.get() + offset, chunk.size - offset, soundSink())) {
        failedWrite("failed to write audio frame");
        return Step::Failed;
    }
    return Step::Wrote;
}

// One video slot of silence, for sound that has stopped coming while the
// screen goes on.
EncoderSchedule::Step EncoderSchedule::writeSilence() {
    if (!std::exchange(report_.fillingSound, true))
        logLine(kWarning, "sound input delivers nothing, writing silence in its place");
    soundFilled_ = true;
    const int rate = sound_->audioFormat().sampleRate;
    const std::int64_t slot = std::max<std::int64_t>(1, rate / std::max(1, video_.frameRate()));
    return appendSilence(slot) ? Step::Wrote : Step::Failed;
}

bool EncoderSchedule::appendSilence(std::int64_t samples) {
    const AudioFormat format = sound_->audioFormat();
    const int size = int(samples) * chunkBytesPerSample_;
    if (size <= 0)
        return true;
    AvBuffer silence = allocBuffer(std::size_t(size));
    if (!silence)
        return false;
    std::uint8_t* planes[1] = {silence.get()};
    av_samples_set_silence(planes, 0, int(samples), format.channels, AVSampleFormat(format.sampleFormat));
    samplesTaken_ += samples;
    if (!staging_.append(silence.get(), size, soundSink())) {
        report_.gaveUp = true;
        return false;
    }
    return true;
}

bool EncoderSchedule::soundStalled() const {
    return soundTaken_ && steadyNowNs() - sound_->lastQueuedTime() > kInputStallNs;
}

bool EncoderSchedule::pictureStalled() const {
    return steadyNowNs() - video_.lastFrameTime() > kInputStallNs;
}

// Sound is due, none is queued, the sound input has stalled, and the screen
// has already passed the next slot.
bool EncoderSchedule::fillSoundNow() const {
    return sound_->queuedChunks() == 0 && soundStalled() && video_.hasFrameAfter(pictureTargetMs());
}

// The picture is due, none newer is queued, the screen input has stalled,
// and the sound goes on past this slot.
bool EncoderSchedule::repeatPictureNow() const {
    return hasSound() && pictureStalled() && sound_->queuedChunks() > 0;
}

// Sound is written first, up to the next video slot; a file's first chunk
// comes before its first slot, which needs it to know where the sound stands.
//
// Until the first picture is in the container, sound goes further ahead: the
// interleaving hands a picture on only once the other stream has a packet at
// or after it, and the sound encoder's packets lag what it was given by its
// padding and a frame.  The sound is there (the device's backlog), so the
// first picture reaches the file without waiting for the next one.
bool EncoderSchedule::soundDue() const {
    if (!hasSound())
        return false;
    if (!soundTaken_)
        return true;
    if (!output_.pictureInContainer()) {
        const std::int64_t lead = sounds_->codec()->initial_padding + std::max(1, sounds_->codec()->frame_size);
        return report_.soundSamplesWritten < std::int64_t(pictureTime() * sounds_->codec()->sample_rate) + lead;
    }
    return soundTime() < pictureTime();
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
std::int64_t EncoderSchedule::slotTargetMs() const {
    const std::int64_t frameRate = std::max(1, video_.frameRate());
    if (!hasSound())
        return baseTimeMs_ + std::int64_t(pictureTime() * 1000.0);
    const std::int64_t slotSample = report_.picturesWritten * sounds_->codec()->sample_rate / frameRate;
    return std::int64_t(std::floor(sound_->capturedAtMs(lastChunk_, slotSample - samplesBeforeLastChunk_)));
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
std::int64_t EncoderSchedule::pictureTargetMs() const {
    return slotTargetMs() + 500 / std::max(1, video_.frameRate());
}

// Whether the next step can be taken without waiting for the inputs.
bool EncoderSchedule::ready() const {
    if (!startMs_)
        return video_.oldestFrameStamp().has_value();
    if (soundDue())
        return sound_->queuedChunks() > 0 || fillSoundNow();
    return video_.hasFrameAfter(pictureTargetMs()) || repeatPictureNow();
}

EncoderSchedule::Step EncoderSchedule::step(bool stopping) {
    if (!startMs_) {
        // A sound input hands over at once what it buffered since it was
        // opened; the file begins with the picture instead.
        startMs_ = video_.oldestFrameStamp();
        if (!startMs_)
            return Step::NothingYet;
    }
    if (soundDue())
        return fillSoundNow() ? writeSilence() : writeSound();
    const std::int64_t target = pictureTargetMs();
    // When stopping, what is queued is all there will be.
    if (!stopping && !video_.hasFrameAfter(target)) {
        if (!repeatPictureNow())
            return Step::NothingYet;
        if (!std::exchange(report_.repeatingPicture, true))
            logLine(kWarning, "screen input delivers nothing, repeating its last picture");
        return writePicture(target);
    }
    report_.repeatingPicture = false;
    return writePicture(target);
}

AudioStaging::FrameSink EncoderSchedule::soundSink() {
    return [this](AVFrame* frame) {
        frame->pts = report_.soundSamplesWritten;
        report_.soundSamplesWritten += frame->nb_samples;
        const CodecStream::Sent sent = sounds_->send(frame, output_);
        if (sent == CodecStream::Sent::Refused)
            failedEncoder("encode audio err", *sounds_);
        return sent == CodecStream::Sent::Written;
    };
}


}  // namespace tavrisk
