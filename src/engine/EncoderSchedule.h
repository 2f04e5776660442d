// What goes into the file next: sound first up to the next video slot, then
// the picture captured at that slot's time; and what stands in for an input
// that stalls.  Encoder thread only: the controller learns what it did from
// the encoder, which copies report() after each step.
#pragma once

#include "engine/AudioChunk.h"
#include "engine/AudioStaging.h"
#include "engine/FfmpegPtr.h"

#include <cstdint>
#include <optional>

namespace tavrisk {

class CodecStream;
class EncoderOutput;
class PictureFeed;
class SoundFeed;

// An input that delivered nothing for this long is bridged.  Above the two
// seconds a null sink with no low-latency listener holds its sound back,
// below the five seconds of pictures the screen input's queue keeps at 30
// frames per second.
constexpr std::int64_t kInputStallNs = 3'000'000'000;

class EncoderSchedule {
public:
    // What one step did.
    enum class Step { Wrote, NothingYet, Failed };

    // What the schedule has done so far.
    struct Report {
        std::int64_t picturesWritten = 0;
        std::int64_t soundSamplesWritten = 0;
        // An encoder failed a frame (out of memory): the file ends before
        // it, and lacks what was still inside the encoders.
        bool encoderFailed = false;
        // An input has stalled and the file goes on without it.
        bool fillingSound = false;
        bool repeatingPicture = false;
        // A write or an encoder failed: nothing more goes into this output.
        bool gaveUp = false;
    };

    // Sound is scheduled only with both a sound source and its stream; the
    // staging is the one the sound stream was opened with.  All of them
    // outlive the schedule.
    EncoderSchedule(PictureFeed& video, CodecStream& pictures, SoundFeed* sound, CodecStream* sounds,
                    AudioStaging& staging, EncoderOutput& output);
    EncoderSchedule(const EncoderSchedule&) = delete;
    EncoderSchedule& operator=(const EncoderSchedule&) = delete;

    bool valid() const { return picture_ != nullptr; }
    // The recording clock at the file's start: where the slots count from.
    void setBaseTimeMs(std::int64_t ms) { baseTimeMs_ = ms; }
    // One step: a chunk of sound, a picture, or what stands in for one.
    // `stopping`: what is queued is all there will be.
    Step step(bool stopping);
    // Whether the next step can be taken without waiting for the inputs.
    bool ready() const;
    // Everything still inside the encoders, into the output.
    void flush();
    const Report& report() const { return report_; }

private:
    bool hasSound() const { return sound_ != nullptr; }
    double pictureTime() const;
    double soundTime() const;
    bool soundDue() const;
    std::int64_t slotTargetMs() const;
    std::int64_t pictureTargetMs() const;
    Step writePicture(std::int64_t targetMs);
    Step writeSound();
    bool soundStalled() const;
    bool pictureStalled() const;
    bool fillSoundNow() const;
    bool repeatPictureNow() const;
    Step writeSilence();
    bool appendSilence(std::int64_t samples);
    // How many of a chunk's first samples the file already holds as
    // silence (negative: how much silence still lies before the chunk).
    std::int64_t samplesAlreadyFilled(const SoundMark& mark) const;
    Step writeAfterSilence(const AudioChunk& chunk, std::int64_t samples);
    Step writeChunk(const AudioChunk& chunk, std::int64_t from, std::int64_t samples);
    AudioStaging::FrameSink soundSink();
    void failedWrite(const char* what);
    void failedEncoder(const char* what, const CodecStream& codec);

    PictureFeed& video_;
    CodecStream& pictures_;
    SoundFeed* sound_;
    CodecStream* sounds_;
    AudioStaging& staging_;
    EncoderOutput& output_;
    FramePtr picture_;
    std::int64_t baseTimeMs_ = 0;
    Report report_;

    // Where this file's sound came from: the last chunk taken, and how many
    // samples of the file's sound came before it.
    bool soundTaken_ = false;
    std::optional<std::int64_t> startMs_;  // the first frame's stamp: where this file begins
    SoundMark lastChunk_;
    std::int64_t samplesBeforeLastChunk_ = 0;
    std::int64_t samplesTaken_ = 0;
    int chunkBytesPerSample_ = 0;  // one sample of every channel, device format
    // Silence was written since the last chunk: the next chunk is placed by
    // its capture time.
    bool soundFilled_ = false;
};

}  // namespace tavrisk
