/*
 * Snapshots the inputs' running totals when a file opens and, when it closes, logs the change
 * since then next to what the encoder wrote and what is still queued. log always subtracts
 * whatever begin last stored, so begin has to run first for the counts to belong to this file.
 */
#include "engine/EncoderStats.h"

#include "base/RunLog.h"
#include "engine/EncoderSources.h"

namespace tavrisk {

void EncoderStats::begin(const PictureFeed& video, const SoundFeed* sound) {
    videoAtOpen_ = video.queueStats();
    soundDropsAtOpen_ = sound ? sound->droppedChunks() : 0;
}

void EncoderStats::log(const PictureFeed& video, const SoundFeed* sound, std::int64_t picturesWritten,
                       std::int64_t soundMsWritten) const {
    const VideoQueueStats now = video.queueStats();
    // Without a sound input, both the dropped and the still-queued chunk counts are logged as
    // zero.
    const std::int64_t soundDrops = sound ? sound->droppedChunks() - soundDropsAtOpen_ : 0;
    logLine(kInfo, "capture statistics: frames captured ", now.captured - videoAtOpen_.captured,
            ", dropped ", now.dropped - videoAtOpen_.dropped, ", repeated ", now.repeated - videoAtOpen_.repeated,
            ", sound chunks dropped ", soundDrops, ", frames written ", picturesWritten, ", sound ms written ",
            soundMsWritten, ", left queued: frames ", std::int64_t(video.queuedFrames()), ", sound chunks ",
            std::int64_t(sound ? sound->queuedChunks() : 0));
}

}  // namespace tavrisk
