#include "session/HashReport.h"

#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

namespace tavrisk {
namespace {

struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

}  // namespace

std::int64_t probeDuration(const QString& path) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return 0;
    // A plain file by its absolute name: "pipe:1.mkv" or "x%d.mkv" is a file
    // name here, never a protocol or a pattern.
    const QByteArray url = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &rawOptions);
    av_dict_free(&rawOptions);
    if (opened < 0) return 0;
    std::unique_ptr<AVFormatContext, InputDeleter> context(raw);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) return 0;
    // A container that states no duration counts as unreadable.
    if (context->duration == AV_NOPTS_VALUE || context->duration < 0) return 0;
    return context->duration / AV_TIME_BASE;
}

}  // namespace tavrisk
