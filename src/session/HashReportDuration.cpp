#include "session/HashReport.h"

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
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return 0;
    std::unique_ptr<AVFormatContext, InputDeleter> context(raw);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) return 0;
    // A container that states no duration counts as unreadable.
    if (context->duration == AV_NOPTS_VALUE || context->duration < 0) return 0;
    return context->duration / AV_TIME_BASE;
}

}  // namespace tavrisk
