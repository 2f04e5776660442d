#include "engine/Encoder.h"

#include "base/RunLog.h"
#include "engine/AudioStaging.h"
#include "engine/EncoderOutput.h"
#include "engine/EncoderSchedule.h"
#include "engine/EncoderSources.h"
#include "engine/EncoderStats.h"
#include "engine/EncoderStreams.h"
#include "platform/Clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cerrno>

namespace tavrisk {
namespace {

constexpr int kDefaultBitRate = 1600000;
// After an output is given up, the loop still closes it: a file's trailer and
// sync, a stream's writes that now return at once.
constexpr auto kAbandonGrace = std::chrono::seconds(2);

}  // namespace

// The parts, each with one job; what they share is passed to them, none of
// them knows the encoder.
struct Encoder::Impl {
    std::shared_ptr<PictureFeed> video;
    std::shared_ptr<SoundFeed> sound;
    QByteArray filePath;
    QByteArray rtmpAddress;
    OutputMode outputMode = OutputMode::File;
    int bitRate = kDefaultBitRate;

    // Declared first: the streams and the schedule point into it.
    EncoderOutput output;
    std::unique_ptr<CodecStream> pictures;
    AudioStaging staging;
    std::unique_ptr<CodecStream> sounds;
    // Made once open() succeeded; from then on the encoder thread's.
    std::unique_ptr<EncoderSchedule> schedule;
    EncoderStats stats;

    bool openParts();
    std::int64_t soundMsWritten() const {
        return sounds ? schedule->report().soundSamplesWritten * 1000 / sounds->codec()->sample_rate : 0;
    }
};

bool Encoder::Impl::openParts() {
    if (!output.open(outputMode, filePath, rtmpAddress) || !video)
        return false;
    pictures = openPictureStream(output, *video, bitRate);
    if (!pictures)
        return false;
    if (sound && sound->enabled() && !sound->stopRequested())
        sounds = openSoundStream(output, sound->audioFormat(), staging);
    if (!output.openTarget())
        return false;
    auto made = std::make_unique<EncoderSchedule>(*video, *pictures, sound.get(), sounds.get(), staging, output);
    if (!made->valid())
        return false;
    schedule = std::move(made);
    stats.begin(*video, sound.get());
    return true;
}

Encoder::Encoder(std::shared_ptr<PictureFeed> video, std::shared_ptr<SoundFeed> audio,
                 const QByteArray& filePath, const QByteArray& rtmpAddress, OutputMode outputMode)
    : impl_(std::make_unique<Impl>()) {
    impl_->video = std::move(video);
    impl_->sound = std::move(audio);
    impl_->filePath = filePath;
    impl_->rtmpAddress = rtmpAddress;
    impl_->outputMode = outputMode;
}

// The last owner of an encoder nobody finished ends its loop rather than
// wait for ever on it; what is queued still goes in before the trailer.
Encoder::~Encoder() {
    requestStop();
    join();
}

void Encoder::setQuality(int quality) { impl_->bitRate = 750000 + 50000 * quality; }
int Encoder::videoBitRate() const { return impl_->bitRate; }

int Encoder::open() {
    if (!impl_->openParts())
        return -1;
    progress_.update([](Progress& p) { p.lastWriteTime = steadyNowNs(); });
    return 0;
}

void Encoder::cancelOpen() { impl_->output.cancelOpen(); }

// The thread body holds no owner of this encoder: the last owner's release
// joins it and never runs on the thread it joins.
void Encoder::start() {
    runThread_.start("encoder", [this] { run(); });
}

bool Encoder::started() const { return runThread_.started(); }

void Encoder::join() { runThread_.join(); }

bool Encoder::claimLoop() { return !loopClaimed_.exchange(true); }

void Encoder::run() {
    if (!claimLoop())
        return;  // finish() came first and closed the output itself
    Impl& d = *impl_;
    if (d.schedule && !d.output.writeHeader())
        stopRequested_ = true;
    else if (d.schedule)
        loop();
    endOfStream();
}

void Encoder::loop() {
    Impl& d = *impl_;
    EncoderSchedule& schedule = *d.schedule;
    schedule.setBaseTimeMs(baseTimeMs_);
    // This encoder is the inputs' reader from now on (a split's previous
    // encoder only drains what is queued and no longer waits).
    d.video->setReaderWakeup(wakeup_);
    if (d.sounds)
        d.sound->setReaderWakeup(wakeup_);
    while (!d.output.abandoned()) {
        if (paused_ && !stopRequested_) {
            wakeup_->waitUntil([&] { return !paused_ || stopRequested_; });
            continue;
        }
        const bool stopping = stopRequested_;
        const std::uint64_t seen = wakeup_->generation();
        const EncoderSchedule::Step step = schedule.step(stopping);
        publish(step == EncoderSchedule::Step::Wrote);
        if (schedule.report().gaveUp)
            stopRequested_ = true;
        if (step == EncoderSchedule::Step::Wrote)
            continue;
        if (stopRequested_) {
            // Asked to stop meanwhile: drain what is queued first.
            if (stopping || step == EncoderSchedule::Step::Failed)
                break;
            continue;
        }
        if (step == EncoderSchedule::Step::NothingYet)
            wakeup_->waitUntil([&] { return stopRequested_ || paused_ || schedule.ready(); });
        else  // the encoder refused this frame: try again with the next input
            wakeup_->waitPast(seen, [&] { return stopRequested_ || paused_; });
    }
    if (!d.output.abandoned() && !schedule.report().gaveUp)
        schedule.flush();
}

// What the loop has done, for the controller's status and watchdog.
void Encoder::publish(bool wrote) {
    const EncoderSchedule::Report& report = impl_->schedule->report();
    progress_.update([&](Progress& p) {
        p.encoderFailed = report.encoderFailed;
        p.fillingSound = report.fillingSound;
        p.repeatingPicture = report.repeatingPicture;
        if (wrote)
            p.lastWriteTime = steadyNowNs();
    });
}

// The end of the stream, on the one thread that ran the loop: the trailer,
// the file closed, and the outcome told.
void Encoder::endOfStream() {
    Impl& d = *impl_;
    const bool closed = d.output.close();
    bool complete = false;
    if (d.schedule) {
        const EncoderSchedule::Report& report = d.schedule->report();
        d.stats.log(*d.video, d.sound.get(), report.picturesWritten, d.soundMsWritten());
        // A file without a single picture (the screen input never delivered
        // one, or the encoder could not take any) is no recording, whatever
        // its trailer says.
        complete = closed && !report.encoderFailed && report.picturesWritten > 0;
    }
    progress_.update([&](Progress& p) {
        p.outputComplete = complete;
        p.outputClosed = closed;
        p.finished = true;
    });
}

bool Encoder::finish(std::chrono::nanoseconds limit) {
    requestStop();
    if (claimLoop()) {
        // The loop never ran and never will: nothing else touches the output.
        endOfStream();
        return true;
    }
    const auto done = [](const Progress& p) { return p.finished; };
    if (progress_.waitFor(limit, done))
        return true;
    logLine(kWarning, "encoder did not finish in time, its output is given up: ", impl_->output.target());
    impl_->output.abandon();
    wakeup_->notify();
    if (!progress_.waitFor(kAbandonGrace, done))
        logLine(kError, "encoder thread does not answer: ", impl_->output.target());
    return false;
}

bool Encoder::finished() const {
    return progress_.with([](const Progress& p) { return p.finished; });
}

OutputFault Encoder::outputFault() const { return impl_->output.fault(); }

bool Encoder::outputComplete() const {
    return progress_.with([](const Progress& p) { return p.outputComplete; });
}

bool Encoder::outputClosed() const {
    return progress_.with([](const Progress& p) { return p.outputClosed; });
}

bool Encoder::encoderFailed() const {
    return progress_.with([](const Progress& p) { return p.encoderFailed; });
}

bool Encoder::writesFile() const { return impl_->output.writesFile(); }

bool Encoder::outputNameTaken() const { return impl_->output.fileError() == EEXIST; }

int Encoder::fileError() const { return impl_->output.fileError(); }

QString Encoder::outputPath() const { return QString::fromUtf8(impl_->filePath); }

bool Encoder::fillingSound() const {
    return progress_.with([](const Progress& p) { return p.fillingSound; });
}

bool Encoder::repeatingPicture() const {
    return progress_.with([](const Progress& p) { return p.repeatingPicture; });
}

std::int64_t Encoder::lastWriteTime() const {
    return progress_.with([](const Progress& p) { return p.lastWriteTime; });
}

void Encoder::resume() {
    paused_ = false;
    progress_.update([](Progress& p) { p.lastWriteTime = steadyNowNs(); });
}

}  // namespace tavrisk
