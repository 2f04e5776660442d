// The inside of an encoder, shared by the files that make it up: opening
// the output (Encoder.cpp) and choosing what goes into it next
// (EncoderSchedule.cpp).  Encoder thread only, except where a field says so.
#pragma once

#include "engine/AudioStaging.h"
#include "engine/Encoder.h"
#include "engine/FfmpegPtr.h"
#include "engine/OutputFile.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "engine/VideoFrameQueue.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrisk {

constexpr int kDefaultBitRate = 1600000;
// An input that delivered nothing for this long is bridged.  Above the two
// seconds a null sink with no low-latency listener holds its sound back,
// below the five seconds of pictures the screen input's queue keeps at 30
// frames per second.
constexpr std::int64_t kInputStallNs = 3'000'000'000;

struct Encoder::Impl {
    std::shared_ptr<RawAudioCapture> audioSource;
    std::shared_ptr<RawVideoCapture> videoSource;
    // The file outlives the context that writes into it (released first).
    std::unique_ptr<OutputFile> file;
    OutputContextPtr output;
    AVStream* videoStream = nullptr;  // owned by output
    AVStream* audioStream = nullptr;  // owned by output
    CodecContextPtr videoEncoder;
    CodecContextPtr audioEncoder;
    int bitRate = kDefaultBitRate;
    QByteArray filePath;
    QByteArray rtmpAddress;
    OutputMode outputMode = OutputMode::File;
    QByteArray target;  // what open() wrote to: the file or the address
    // The encoder's own counters stamp every frame: video frame n at n / frame
    // rate, sound by the number of samples sent.  The statistics of a trailer
    // written from another thread read them too.
    std::atomic<std::int64_t> videoFrames{0};
    std::atomic<std::int64_t> audioSamples{0};
    FramePtr picture;
    PacketPtr packet;
    AudioStaging staging;
    bool headerWritten = false;
    // The container holds packets back until a cluster closes: the first
    // picture's cluster is closed as soon as the picture is in it.
    bool closeFirstPictureCluster = false;
    bool pictureInContainer = false;  // encoder thread only
    std::atomic<bool> outputComplete{false};
    // Pictures the encoder would not take (out of memory): the file lacks
    // them, so it is not a complete recording however well it closed.
    std::atomic<std::int64_t> refusedPictures{0};
    int openError = 0;  // errno of a file that could not be created
    // While a stream's server is being reached: when to give up (steady
    // clock ns); 0 once connected, so later writes are never cut short.
    std::atomic<std::int64_t> connectDeadlineNs{0};
    static int connectInterrupted(void* opaque);
    std::atomic<bool> openCancelled{false};
    std::atomic<int> writeError{0};  // FFmpeg's code for the last packet write that failed
    // Packet writes and the trailer never overlap; no write after the trailer.
    std::mutex muxLock;
    std::atomic<bool> trailerStarted{false};
    VideoQueueStats videoStatsAtOpen;
    std::int64_t audioDropsAtOpen = 0;
    // Where this file's sound came from (encoder thread only): the last chunk
    // taken, and how many samples of the file's sound came before it.
    bool soundTaken = false;
    std::optional<std::int64_t> startMs;  // the first frame's stamp: where this file begins
    SoundMark lastChunk;
    std::int64_t samplesBeforeLastChunk = 0;
    std::int64_t samplesTaken = 0;
    int chunkBytesPerSample = 0;   // one sample of every channel, device format

    // What one pass of the loop did.
    enum class Step { Wrote, NothingYet, Failed };

    bool hasAudio() const { return audioEncoder != nullptr; }
    double videoTime() const { return double(videoFrames) * av_q2d(videoEncoder->time_base); }
    double audioTime() const { return hasAudio() ? double(audioSamples) / audioEncoder->sample_rate : 0.0; }

    int openTarget();
    bool closeTarget(bool trailerWritten);
    int addVideoStream();
    void addAudioStream();
    int openVideoEncoder();
    bool writePacket(AVCodecContext* encoder, AVStream* stream);
    bool drain(AVCodecContext* encoder, AVStream* stream);
    void logStats();
    bool soundDue() const;
    std::int64_t slotTargetMs() const;
    std::int64_t pictureTargetMs() const;
    bool ready() const;
    Step step(bool stopping);
    Step writeVideo(std::int64_t targetMs);
    Step writeAudio();
    AudioStaging::FrameSink audioSink();
    void flushEncoders();

    // The recording clock at this file's start (set before the thread runs).
    std::int64_t baseTimeMs = 0;
    // A write failed: the loop ends and the watchdog restarts the recording.
    std::atomic<bool> gaveUp{false};

    // An input that stalls (its device or server stopped answering) is
    // bridged so that the live one keeps being written at its own times:
    // silence for the missing sound, the last picture again for a screen
    // that does not change.  Both flags are read by the controller.
    std::atomic<bool> fillingSound{false};
    std::atomic<bool> repeatingPicture{false};
    // Silence was written since the last chunk: the next chunk is placed by
    // its capture time (encoder thread only).
    bool soundFilled = false;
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
};

}  // namespace tavrisk
