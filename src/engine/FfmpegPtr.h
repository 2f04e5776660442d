// One owner per FFmpeg object: unique_ptr types whose deleters call the
// matching FFmpeg release function.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

namespace tavrisk {

struct InputContextDeleter {
    // avformat_close_input closes the input's I/O and frees the context itself.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// Output contexts close their file (when they opened one) before freeing; a
// caller's own byte sink (custom I/O) stays with its owner.
struct OutputContextDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->flags & AVFMT_FLAG_CUSTOM_IO) && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
// The FFmpeg free functions that take a pointer to the pointer null only the deleter's local copy.
// unique_ptr drops its own pointer anyway.
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// Freeing the graph frees every filter it holds.
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
// This frees the whole linked list of inputs or outputs, not just its first node.
struct FilterInOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
struct SwsDeleter {
    // sws_freeContext takes a plain pointer, unlike the other release functions here.
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct DictionaryDeleter {
    // av_dict_free frees every entry. A null dictionary is allowed.
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct AvFreeDeleter {
    // Memory from av_malloc must go back through av_free, never through free or delete.
    void operator()(void* p) const { av_free(p); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;
// A byte buffer from av_malloc.
using AvBuffer = std::unique_ptr<std::uint8_t, AvFreeDeleter>;

// The buffer's bytes are uninitialised. It is null when av_malloc fails.
inline AvBuffer allocBuffer(std::size_t size) {
    return AvBuffer(static_cast<std::uint8_t*>(av_malloc(size)));
}

}  // namespace tavrisk
