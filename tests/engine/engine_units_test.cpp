/*
 * Unit tests for the engine's single-threaded pieces: clamping a capture region onto the input,
 * the video frame queue that hands out the newest frame at or before a target time while a popped
 * frame stays readable, the frame pool that recycles picture buffers, the timestamp-ordered sound
 * chunk queue, sound staging into encoder-sized frames, the encoder thread count, and the
 * quality-to-bit-rate mapping. Each test builds its own objects, so nothing is shared between
 * tests. The sound staging tests open a real FFmpeg AAC encoder context, so they depend on
 * libavcodec providing that encoder.
 */
#include "engine/AudioChunkQueue.h"
#include "engine/AudioStaging.h"
#include "engine/Encoder.h"
#include "engine/EncoderThreads.h"
#include "engine/FramePool.h"
#include "engine/RawVideoCapture.h"
#include "engine/RegionClamp.h"
#include "engine/VideoFrameQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavrisk {
namespace {

// ---------------------------------------------------------------- region

struct ClampCase {
    const char* what;
    int inputW, inputH;
    // The cases list width, height, x, y. In the first case the odd origin 101,51 moves down to
    // 100,50 and the size grows from 300x201 to 302x202, so the region still ends at 401 and 252.
    CaptureRegion requested, expected;
};

class RegionClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(RegionClampTest, FitsTheInputOnEvenCoordinates) {
    const ClampCase& c = GetParam();
    const CaptureRegion got = clampRegion(c.requested, c.inputW, c.inputH);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << got.width << "x" << got.height << " at " << got.x
                               << "," << got.y;
    // Besides matching the table, every result must lie inside the input and sit on even values.
    EXPECT_LE(got.x + got.width, c.inputW) << c.what;
    EXPECT_LE(got.y + got.height, c.inputH) << c.what;
    // Adds the four remainders so that one check covers x, y, width and height together.
    EXPECT_EQ(got.x % 2 + got.y % 2 + got.width % 2 + got.height % 2, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegionClampTest,
    ::testing::Values(
        ClampCase{"odd origin and height", 1920, 1080, {300, 201, 101, 51}, {302, 202, 100, 50}},
        ClampCase{"past the right edge", 1920, 1080, {200, 100, 1800, 0}, {118, 100, 1800, 0}},
        ClampCase{"past the bottom edge", 1920, 1080, {100, 200, 0, 1000}, {100, 78, 0, 1000}},
        ClampCase{"whole odd-sized screen", 1364, 766, {1364, 766, 0, 0}, {1364, 766, 0, 0}},
        ClampCase{"one pixel more than the screen", 1364, 766, {1365, 767, 0, 0}, {1362, 764, 0, 0}},
        ClampCase{"negative origin", 1920, 1080, {640, 480, -20, -7}, {640, 480, 0, 0}},
        ClampCase{"origin beyond the screen", 1920, 1080, {100, 100, 2500, 1500}, {8, 8, 1910, 1070}},
        ClampCase{"odd origin reaching the edge", 1920, 1080, {1819, 1079, 101, 1}, {1820, 1080, 100, 0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---------------------------------------------------------------- video queue

// Big enough that the allocator returns freed frames to the system, so a
// read of a released frame faults instead of passing by luck.
constexpr int kFrameBytes = 512 * 1024;

QueuedFrame filledFrame(std::uint8_t value) {
    // The buffer comes from allocBuffer, the same allocator the engine uses, and is filled with
    // one value so later reads show whether the bytes survived.
    QueuedFrame frame{allocBuffer(kFrameBytes), kFrameBytes};
    std::memset(frame.data.get(), value, kFrameBytes);
    return frame;
}

bool allBytesAre(const VideoFrameView& view, std::uint8_t value) {
    // Reads one byte every 4096 and then the last byte. This touches each part of the 512 KiB
    // frame without reading all of it.
    for (int i = 0; i < view.size; i += 4096) {
        if (view.data[i] != value)
            return false;
    }
    return view.data[view.size - 1] == value;
}

TEST(VideoFrameQueue, EmptyQueueHandsOutNothingEvenWithAHeldFrame) {
    VideoFrameQueue queue;
    // An empty queue gives a false view.
    EXPECT_FALSE(queue.pop(0));
    queue.push(10, filledFrame(1));
    ASSERT_TRUE(queue.pop(10));
    EXPECT_EQ(queue.size(), 0u);
    // Once the only queued frame has been popped, nothing is handed out, even for a later target.
    EXPECT_FALSE(queue.pop(1000));
}

TEST(VideoFrameQueue, TargetBeforeEveryFrameHandsOutTheOldestThenRepeatsIt) {
    VideoFrameQueue queue;
    queue.push(100, filledFrame(1));
    queue.push(200, filledFrame(2));
    queue.push(300, filledFrame(3));
    // A target of 50 is earlier than every frame, so the oldest frame (100) is taken out of the
    // queue and handed over, leaving two.
    const VideoFrameView first = queue.pop(50);
    ASSERT_TRUE(first);
    EXPECT_TRUE(allBytesAre(first, 1));
    EXPECT_EQ(queue.size(), 2u);
    // The same early target again returns the very same buffer without removing another frame, and
    // counts as a repeat.
    const VideoFrameView again = queue.pop(50);
    EXPECT_EQ(again.data, first.data);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.stats().repeated, 1);
}

TEST(VideoFrameQueue, TargetPicksNewestFrameAtOrBeforeItAndDropsOlderOnes) {
    VideoFrameQueue queue;
    for (int i = 1; i <= 5; ++i)
        queue.push(i * 100, filledFrame(std::uint8_t(i)));
    // Target 300 picks frame 300. Frames 100 and 200 are older and are counted as dropped.
    const VideoFrameView atExactTime = queue.pop(300);
    ASSERT_TRUE(atExactTime);
    EXPECT_TRUE(allBytesAre(atExactTime, 3));
    EXPECT_EQ(queue.size(), 2u);  // 400 and 500 stay
    EXPECT_EQ(queue.stats().dropped, 2);
    // Target 499 falls between 400 and 500, so 400 is chosen and only 500 remains.
    const VideoFrameView between = queue.pop(499);
    EXPECT_TRUE(allBytesAre(between, 4));
    EXPECT_EQ(queue.size(), 1u);
}

TEST(VideoFrameQueue, SecondFrameInTheSameMillisecondIsDropped) {
    VideoFrameQueue queue;
    queue.push(40, filledFrame(1));
    queue.push(40, filledFrame(2));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(allBytesAre(queue.pop(40), 1));
    // The duplicate still counts as captured, so captured minus dropped gives the frames kept.
    EXPECT_EQ(queue.stats().captured, 2);
    EXPECT_EQ(queue.stats().dropped, 1);
}

TEST(VideoFrameQueue, OverflowKeepsTheBoundAndNeverFreesThePictureInUse) {
    VideoFrameQueue queue;
    queue.push(0, filledFrame(0xAA));
    queue.push(1, filledFrame(0x01));
    const VideoFrameView inUse = queue.pop(0);  // the encoder now reads this one
    ASSERT_TRUE(allBytesAre(inUse, 0xAA));
    // Pushes 398 more frames, far past kBound, so the queue must evict frames while the first view
    // is still being read.
    for (int t = 2; t < 400; ++t)
        queue.push(t, filledFrame(std::uint8_t(t)));
    EXPECT_EQ(queue.size(), VideoFrameQueue::kBound + 1);
    // The overflow made other frames the held one; the one handed out is intact.
    EXPECT_TRUE(allBytesAre(inUse, 0xAA));
    // The frame pushed out last is held and comes before every queued one.
    const VideoFrameView oldest = queue.pop(-1);
    ASSERT_TRUE(oldest);
    // The pushes end at t = 399, leaving t = 399 - kBound to 399 queued, so the frame evicted last
    // is t = 398 - kBound. Both sides are cast to uint8_t because filledFrame stores t truncated
    // to a byte.
    EXPECT_EQ(oldest.data[0], std::uint8_t(400 - VideoFrameQueue::kBound - 2));
}

// During a split the closing file's encoder and the next file's encoder both
// take pictures; neither may free the one the other is still reading.
TEST(VideoFrameQueue, TwoReadersNeverFreeEachOthersPicture) {
    VideoFrameQueue queue;
    queue.push(0, filledFrame(0xAA));
    queue.push(10, filledFrame(0xBB));
    queue.push(20, filledFrame(0xCC));
    const VideoFrameView closing = queue.pop(0);
    // Each pop moves past the previous reader's frame, yet all three views must still read their
    // own bytes.
    const VideoFrameView next = queue.pop(10);  // moves past the first reader's picture
    const VideoFrameView later = queue.pop(20);
    EXPECT_TRUE(allBytesAre(closing, 0xAA));
    EXPECT_TRUE(allBytesAre(next, 0xBB));
    EXPECT_TRUE(allBytesAre(later, 0xCC));
}

// A picture shared with an encoder lives until both the queue and the
// encoder have let go, and pool buffers come back for the next frame.
TEST(FramePool, SharedPicturesOutliveTheQueueAndReturnToThePool) {
    FramePool pool(4096);
    std::shared_ptr<std::uint8_t> first = pool.get();
    ASSERT_TRUE(first);
    std::memset(first.get(), 0x5A, 4096);
    const std::uint8_t* address = first.get();
    // Wraps the pool buffer in an FFmpeg AVBufferRef, which holds its own reference to it. The
    // weak_ptr then shows when the last holder lets go.
    AVBufferRef* shared = shareAsBuffer(first, first.get(), 4096);
    ASSERT_NE(shared, nullptr);
    std::weak_ptr<std::uint8_t> watch = first;
    first.reset();  // the queue lets go; the encoder still holds it
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(shared->data[4095], 0x5A);
    // Dropping the FFmpeg reference releases the last holder, so the buffer returns to the pool.
    // The next get must hand back the same address.
    av_buffer_unref(&shared);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(pool.get().get(), address) << "the buffer went back to the pool";
}

// After a burst (an encoder that fell behind for a moment) the pool keeps
// only what the steady lag needs; the surplus goes back to the system.
TEST(FramePool, KeepsOnlyWhatWasRecentlyInUseAtOnce) {
    FramePool pool(4096);
    std::vector<std::shared_ptr<std::uint8_t>> burst;
    // Twenty buffers out at once, then all released together.
    for (int i = 0; i < 20; ++i)
        burst.push_back(pool.get());
    burst.clear();
    EXPECT_EQ(pool.idleBuffers(), 20u) << "right after the burst its buffers are kept";
    std::shared_ptr<std::uint8_t> held;
    for (int i = 0; i < 2 * FramePool::kDemandWindow + 1; ++i)
        held = pool.get();  // two out at once: one held, one being filled
    held.reset();
    // The surplus from the burst is gone, but at least one buffer is kept for the steady use.
    EXPECT_LE(pool.idleBuffers(), 3u);
    EXPECT_GE(pool.idleBuffers(), 1u) << "the steady need stays pooled";
}

// A buffer still held when its pool goes is freed by its last holder.
TEST(FramePool, BuffersOutliveTheirPool) {
    std::shared_ptr<std::uint8_t> kept;
    {
        FramePool pool(4096);
        // The buffer outlives the pool's scope and must stay readable after the pool is destroyed.
        kept = pool.get();
        std::memset(kept.get(), 0x33, 4096);
    }
    EXPECT_EQ(kept.get()[4095], 0x33);
}

TEST(VideoFrameQueue, ClearKeepsTheHeldFrame) {
    VideoFrameQueue queue;
    queue.push(10, filledFrame(7));
    queue.push(20, filledFrame(8));
    const VideoFrameView held = queue.pop(10);
    // Clearing empties the queue, but the view popped earlier must still read its bytes.
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_TRUE(allBytesAre(held, 7));
}

// ---------------------------------------------------------------- sound queue

AvBuffer chunkOf(int value) {
    // Each chunk carries its own timestamp as a 4-byte payload, so the payload shows which chunk
    // came out.
    AvBuffer data = allocBuffer(sizeof(int));
    std::memcpy(data.get(), &value, sizeof(int));
    return data;
}

int valueOf(const AudioChunkQueue::Popped& p) {
    int value;
    // Copies the int out with memcpy, so the test makes no assumption about the buffer's
    // alignment.
    std::memcpy(&value, p.data.get(), sizeof(int));
    return value;
}

TEST(AudioChunkQueue, HandsOutChunksInTimestampOrder) {
    AudioChunkQueue queue;
    // The chunks are pushed out of order: 30, 10, 20.
    for (int t : {30, 10, 20})
        queue.push(t, chunkOf(t), sizeof(int));
    for (int expected : {10, 20, 30}) {
        auto popped = queue.pop();
        ASSERT_TRUE(popped);
        EXPECT_EQ(popped->timestampMs, expected);
        EXPECT_EQ(valueOf(*popped), expected);
    }
    // Once every chunk has been handed out, pop returns an empty result.
    EXPECT_FALSE(queue.pop());
}

TEST(AudioChunkQueue, SecondChunkInTheSameMillisecondIsDropped) {
    AudioChunkQueue queue;
    queue.push(5, chunkOf(1), sizeof(int));
    // The second chunk shares millisecond 5. The first is kept and the second is counted as
    // dropped.
    queue.push(5, chunkOf(2), sizeof(int));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(valueOf(*queue.pop()), 1);
    EXPECT_EQ(queue.droppedChunks(), 1);
}

TEST(AudioChunkQueue, PushBeyondTheBoundDiscardsTheOldest) {
    AudioChunkQueue queue;
    const int bound = int(AudioChunkQueue::kBound);
    for (int t = 0; t <= bound; ++t)  // 1501 chunks: still all kept
        queue.push(t, chunkOf(t), sizeof(int));
    EXPECT_EQ(queue.size(), AudioChunkQueue::kBound + 1);
    EXPECT_EQ(queue.droppedChunks(), 0);
    // One push past the bound drops the oldest chunk (t = 0), so the size stays at kBound + 1 and
    // the next pop starts at 1.
    queue.push(bound + 1, chunkOf(bound + 1), sizeof(int));
    EXPECT_EQ(queue.size(), AudioChunkQueue::kBound + 1);
    EXPECT_EQ(queue.droppedChunks(), 1);
    EXPECT_EQ(queue.pop()->timestampMs, 1);
}

// ---------------------------------------------------------------- sound staging

// A real AAC encoder context gives the frame size and sample format.
CodecContextPtr openAac(int rate, int channels) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    CodecContextPtr c(avcodec_alloc_context3(codec));
    c->sample_rate = rate;
    // AAC wants planar float, so the staging must convert the interleaved s16 input.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, rate};
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

TEST(AudioStaging, ChunkLargerThanTheBufferIsTakenWholeAndConvertedToPlanarFloat) {
    CodecContextPtr aac = openAac(48000, 2);
    ASSERT_TRUE(aac);
    AudioStaging staging;
    ASSERT_TRUE(staging.configure(AV_SAMPLE_FMT_S16, aac.get()));
    // One AAC frame is 1024 samples. For stereo s16 input that is 1024 × 2 channels × 2 bytes =
    // 4096 bytes.
    ASSERT_EQ(staging.frameBytes(), 1024 * 2 * 2);

    // 150000 stereo s16 samples (600000 bytes): left counts up, right down.
    const int samples = 150000;
    std::vector<std::int16_t> pcm(std::size_t(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        // i % 30000 keeps each value inside the int16 range.
        pcm[2 * i] = std::int16_t(i % 30000);
        pcm[2 * i + 1] = std::int16_t(-(i % 30000));
    }
    ASSERT_GT(int(pcm.size() * 2), AudioStaging::kCapacity);

    int frames = 0;
    bool samplesMatch = true;
    // The whole 600000 bytes are handed over in one call, more than kCapacity, so the staging must
    // feed frames while it takes the chunk rather than refuse it.
    const bool ok = staging.append(reinterpret_cast<const std::uint8_t*>(pcm.data()), int(pcm.size() * 2),
                                   [&](AVFrame* f) {
                                       const auto* left = reinterpret_cast<const float*>(f->extended_data[0]);
                                       const auto* right = reinterpret_cast<const float*>(f->extended_data[1]);
                                       for (int s = 0; s < f->nb_samples; s += 97) {
                                           // frames counts the frames already seen, so frames *
                                           // 1024 + s is the sample's index in the whole input.
                                           // Only every 97th sample is checked.
                                           const int i = frames * 1024 + s;
                                           // s16 converts to float by dividing by 32768. The right
                                           // channel is the negated left, so right + expected
                                           // should be near zero.
                                           const float expected = float(i % 30000) / 32768.0f;
                                           samplesMatch &= std::abs(left[s] - expected) < 1e-4f &&
                                                           std::abs(right[s] + expected) < 1e-4f;
                                       }
                                       ++frames;
                                       return true;
                                   });
    EXPECT_TRUE(ok);
    // 150000 samples make 146 full frames (149504 samples). The 496 left over stay staged as 496 ×
    // 4 = 1984 bytes.
    EXPECT_EQ(frames, samples / 1024);
    EXPECT_EQ(staging.stagedBytes(), (samples % 1024) * 4);
    EXPECT_TRUE(samplesMatch);
}

TEST(AudioStaging, ShortLastFrameCarriesTheRemainder) {
    CodecContextPtr aac = openAac(44100, 1);
    ASSERT_TRUE(aac);
    AudioStaging staging;
    ASSERT_TRUE(staging.configure(AV_SAMPLE_FMT_S16, aac.get()));
    std::vector<std::int16_t> pcm(1500, 1000);
    int lastSamples = 0;
    auto sink = [&](AVFrame* f) {
        lastSamples = f->nb_samples;
        return true;
    };
    // 1500 mono s16 samples are 3000 bytes: one full 1024-sample frame, with 476 samples staged.
    ASSERT_TRUE(staging.append(reinterpret_cast<const std::uint8_t*>(pcm.data()), 3000, sink));
    EXPECT_EQ(lastSamples, 1024);
    // The flush sends the 476 staged samples as a short final frame and empties the staging.
    ASSERT_TRUE(staging.flush(sink, true));
    EXPECT_EQ(lastSamples, 1500 - 1024);
    EXPECT_EQ(staging.stagedBytes(), 0);
}

TEST(AudioStaging, RefusingSinkStopsTheFeeding) {
    CodecContextPtr aac = openAac(48000, 1);
    ASSERT_TRUE(aac);
    AudioStaging staging;
    ASSERT_TRUE(staging.configure(AV_SAMPLE_FMT_S16, aac.get()));
    std::vector<std::int16_t> pcm(10 * 1024, 0);
    int calls = 0;
    EXPECT_FALSE(staging.append(reinterpret_cast<const std::uint8_t*>(pcm.data()), int(pcm.size() * 2),
                                [&](AVFrame*) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

// ---------------------------------------------------------------- encoder threads

TEST(EncoderThreads, FollowThePixelsASecondWithinOneAndTheProcessors) {
    struct Case {
        int width, height, fps;
        unsigned processors;
        int threads;
    };
    const Case table[] = {
        {640, 360, 30, 8, 1},     // a region
        {1920, 1080, 30, 8, 2},   // a full HD screen
        {1920, 1080, 31, 8, 3},   // just past two threads' worth
        {1920, 1080, 60, 8, 4},
        {3840, 2160, 30, 8, 8},
        {7680, 2160, 60, 8, 8},   // never more than the processors
        {3840, 2160, 30, 0, 1},   // processors unknown
        {1920, 1080, 0, 4, 1},    // no rate given counts as one a second
        {0, 0, 30, 4, 1},
    };
    for (const Case& c : table)
        EXPECT_EQ(encoderThreadCount(c.width, c.height, c.fps, c.processors), c.threads)
            << c.width << "x" << c.height << "@" << c.fps << " on " << c.processors;
}

// ---------------------------------------------------------------- bit rate

TEST(EncoderQuality, QualityMapsLinearlyToBitRate) {
    // The encoder is built without any capture sources, so only the quality and bit-rate settings
    // are exercised.
    Encoder encoder(nullptr, nullptr, "out.mkv", "", OutputMode::File);
    EXPECT_EQ(encoder.videoBitRate(), 1600000);
    // The table fits 750000 + 50000 × quality: 1 gives 800000 and 100 gives 5750000. The starting
    // 1600000 lies on the same line at quality 17.
    const std::pair<int, int> table[] = {{1, 800000}, {20, 1750000}, {100, 5750000}};
    for (const auto& [quality, bitRate] : table) {
        encoder.setQuality(quality);
        EXPECT_EQ(encoder.videoBitRate(), bitRate) << "quality " << quality;
    }
}

}  // namespace
}  // namespace tavrisk
