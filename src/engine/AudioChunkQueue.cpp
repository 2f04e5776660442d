/*
 * A mutex-guarded map keyed by millisecond timestamp, so pop always yields the earliest-stamped
 * chunk whatever order pushes arrive in. Each push wakes the reader registered through setWakeup.
 */
#include "engine/AudioChunkQueue.h"

#include "engine/ReaderWakeup.h"

namespace tavrisk {

void AudioChunkQueue::setWakeup(std::shared_ptr<ReaderWakeup> wakeup) {
    std::lock_guard<std::mutex> guard(lock_);
    wakeup_ = std::move(wakeup);
}

void AudioChunkQueue::push(std::int64_t timestampMs, AvBuffer data, int size, SoundMark mark) {
    std::shared_ptr<ReaderWakeup> wakeup;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The check runs before inserting, so the queue can hold kBound + 1 chunks. The oldest one
        // moves into setAside_, which frees whatever the previous overflow put there.
        if (chunks_.size() > kBound) {
            auto oldest = chunks_.begin();
            setAside_ = std::move(oldest->second);
            chunks_.erase(oldest);
            ++dropped_;
        }
        if (!chunks_.emplace(timestampMs, Chunk{std::move(data), size, mark}).second)
            ++dropped_;  // same millisecond as a queued chunk: the newcomer goes
        wakeup = wakeup_;
    }
    // The reader is notified after lock_ is released, so a woken reader calling pop does not wait
    // on it.
    if (wakeup)
        wakeup->notify();
}

std::optional<AudioChunkQueue::Popped> AudioChunkQueue::pop() {
    std::lock_guard<std::mutex> guard(lock_);
    if (chunks_.empty())
        return std::nullopt;
    auto oldest = chunks_.begin();
    Popped out{oldest->first, std::move(oldest->second.data), oldest->second.size, oldest->second.mark};
    chunks_.erase(oldest);
    return out;
}

void AudioChunkQueue::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    chunks_.clear();
}

std::size_t AudioChunkQueue::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return chunks_.size();
}

std::int64_t AudioChunkQueue::droppedChunks() const {
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

}  // namespace tavrisk
