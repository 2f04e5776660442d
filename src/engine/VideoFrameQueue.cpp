/*
 * Keeps captured frames ordered by timestamp in a map, plus one held frame that pop hands to the
 * encoder. The capture thread's push adds frames and wakes the reader. The encoder's pop takes the
 * newest frame at or before its target, counts the older ones as dropped and keeps the chosen one
 * as held. When nothing is due, a later pop hands the held frame out again. The map, the held
 * frame and the stats all share lock_.
 */
#include "engine/VideoFrameQueue.h"

#include "engine/ReaderWakeup.h"

namespace tavrisk {

void VideoFrameQueue::holdLocked(QueuedFrame frame, bool handedOut) {
    // A reader still encoding from the old held picture keeps it alive itself.
    held_ = std::move(frame);
    heldHandedOut_ = handedOut;
}

void VideoFrameQueue::setWakeup(std::shared_ptr<ReaderWakeup> wakeup) {
    std::lock_guard<std::mutex> guard(lock_);
    wakeup_ = std::move(wakeup);
}

void VideoFrameQueue::push(std::int64_t timestampMs, QueuedFrame frame) {
    std::shared_ptr<ReaderWakeup> wakeup;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++stats_.captured;
        // The check runs before the insert, so after a push the map can hold kBound + 1 frames: at
        // 151 one leaves, then the newcomer makes 151 again.
        if (frames_.size() > kBound) {
            auto oldest = frames_.begin();
            // A held frame pushed out by an earlier overflow and never popped is replaced here, so
            // it counts as dropped.
            if (!heldHandedOut_ && held_.data)
                ++stats_.dropped;  // the previous overflow frame was never shown
            // The pushed-out frame becomes held but not handed out, so a pop with nothing due can
            // still show it once without counting a repeat.
            holdLocked(std::move(oldest->second), false);
            frames_.erase(oldest);
        }
        // emplace leaves the existing entry in place on a duplicate stamp, and the new frame is
        // discarded.
        if (!frames_.emplace(timestampMs, std::move(frame)).second)
            ++stats_.dropped;  // same millisecond as a queued frame: the newcomer goes
        wakeup = wakeup_;
    }
    // The reader is notified after the lock is released, so it can take lock_ at once instead of
    // waiting on push.
    if (wakeup)
        wakeup->notify();
}

bool VideoFrameQueue::hasFrameAfter(std::int64_t targetMs) const {
    std::lock_guard<std::mutex> guard(lock_);
    return !frames_.empty() && frames_.rbegin()->first > targetMs;
}

VideoFrameView VideoFrameQueue::pop(std::int64_t targetMs) {
    std::lock_guard<std::mutex> guard(lock_);
    // An empty map gives an empty view even when a held frame exists.
    if (frames_.empty())
        return {};
    auto after = frames_.upper_bound(targetMs);
    // Every queued frame is later than the target, so the held picture is shown again. With none
    // held, the oldest frame is handed out even though it is early.
    if (after == frames_.begin()) {
        if (held_.data) {
            if (heldHandedOut_)
                ++stats_.repeated;
            heldHandedOut_ = true;
            return {held_.data.get(), held_.size, held_.data};
        }
        holdLocked(std::move(after->second), true);
        frames_.erase(after);
        return {held_.data.get(), held_.size, held_.data};
    }
    auto chosen = std::prev(after);
    if (held_.data && !heldHandedOut_)
        ++stats_.dropped;
    holdLocked(std::move(chosen->second), true);
    // Example: frames at 100, 133 and 166 with target 150 give after = 166 and chosen = 133. The
    // frame at 100 counts as dropped, both 100 and 133 are erased, and 133 becomes held.
    stats_.dropped += static_cast<std::int64_t>(std::distance(frames_.begin(), chosen));
    frames_.erase(frames_.begin(), after);
    return {held_.data.get(), held_.size, held_.data};
}

std::optional<std::int64_t> VideoFrameQueue::oldestStamp() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty())
        return std::nullopt;
    return frames_.begin()->first;
}

void VideoFrameQueue::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    frames_.clear();
}

std::size_t VideoFrameQueue::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_.size();
}

VideoQueueStats VideoFrameQueue::stats() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stats_;
}

}  // namespace tavrisk
