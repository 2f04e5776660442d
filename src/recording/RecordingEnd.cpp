// The end of a recording, on its supervisor thread: the inputs stop, the
// encoder drains and closes the last file, every finishing thread is joined,
// the last file is hashed, the finisher writes the report, and only then is
// the result ready.
#include "recording/RecordingState.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/Clock.h"
#include "recording/FileHash.h"
#include "recording/RecordingJournal.h"
#include "recording/WorkerFinish.h"

namespace tavrisk {

namespace {

// Pictures the screen input could not read for want of memory: the file
// repeats the one before in their place, so it is not what the screen showed.
QString notePicturesLost(std::int64_t reads, bool commandLine) {
    logLine(kError, "屏幕画面因内存不足未能读取: ", reads, " 次");
    if (commandLine)
        noteRunFailure(QString::fromUtf8("屏幕画面因内存不足未能读取 %1 次").arg(reads));
    return QString::fromUtf8("警告: 屏幕画面因内存不足有 %1 次未能读取，视频中这些时刻重复的是前一幅画面").arg(reads);
}

}  // namespace

// What the report will say, fixed at the stop.
RecordingResult Recording::gatherResult() {
    const QStringList watched = closeWatches(wallNow());
    auto guard = state_->lock();
    State& s = *guard;
    RecordingResult r;
    r.failed = s.failed;
    r.recordedMs = recordedMsNow(s);
    r.lastPath = s.currentPath;
    r.files = s.files;
    r.closedFilesKB = s.closedKB;
    r.pauseText = s.pauseText;
    r.startText = s.startText;
    if (s.phase == State::Phase::Running) {
        r.notes = clockNotes(s.startClocks, readClocks()) + watched;
        if (s.soundMissing)
            r.notes << QString::fromUtf8("警告: 请求录制的声音设备“%1”无效，视频中没有声音").arg(setup_.settings.audioDev);
        if (const std::int64_t lost = s.workers.video ? s.workers.video->readsShortOfMemory() : 0)
            r.notes << notePicturesLost(lost, setup_.commandLineMode);
    }
    s.phase = State::Phase::Ended;
    return r;
}

// The last file's workers: closed whole, or (a failed start or switch) only
// stopped and joined.
void Recording::closeWorkers(RecordingResult& result) {
    Workers w;
    {
        auto guard = state_->lock();
        w = guard->workers;
        guard->workers = Workers();
    }
    if (result.failed) {
        dropWorkers(w.video, w.audio, w.encoder);
        return;
    }
    if (w.video)
        w.video->requestStop();
    if (w.audio)
        w.audio->requestStop();
    const bool complete = finishWorkers(false, w.video, w.audio, w.encoder, true);
    if (w.encoder && !complete)
        result.unfinished << result.lastPath;
}

void Recording::finish() {
    RecordingResult result = gatherResult();
    for (const QString& note : result.notes)
        logLine(kInfo, note);
    closeWorkers(result);
    std::vector<WorkerThread> finishers;
    {
        auto guard = state_->lock();
        finishers.swap(guard->finishers);
    }
    for (WorkerThread& t : finishers)
        t.join();
    {
        auto guard = state_->lock();
        result.digests = guard->digests;
        result.unfinished = guard->unfinished + result.unfinished;
        if (result.failed && setup_.journal)
            setup_.journal->failed();
    }
    const bool report = setup_.outputMode == OutputMode::File && !result.failed;
    if (report && !result.digests.contains(result.lastPath)) {
        const QString digest = hashFile(result.lastPath);
        if (!digest.isEmpty())
            result.digests.insert(result.lastPath, digest);
    }
    if (report && setup_.finisher)
        setup_.finisher(result);
    promise_.set_value(result);
}

}  // namespace tavrisk
