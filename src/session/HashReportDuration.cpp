#include "session/HashReport.h"

#include "base/RunLog.h"

#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>

namespace tavrisk {
namespace {

struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

// At least `digits` digits, more when the number has them.
QString lastDigits(std::int64_t value, int digits) {
    const QString text = QString::number(value);
    return (QStringLiteral("0") + text).right(std::max(digits, int(text.size())));
}

}  // namespace

QString formatDuration(std::int64_t seconds) {
    // Time recorded or found in the files is never negative.  A negative
    // count can only come from a fault before this point (a clock read
    // backwards, a subtraction the wrong way round); shown as it is, the
    // report would read "00:00:-5", which no reader can take for a time.
    // The report says 00:00:00 and the run log keeps the fault.
    if (seconds < 0) {
        logLine(kErr, "录制时长为负数, 按0计: ", seconds);
        seconds = 0;
    }
    const int hourDigits = seconds < 360000 ? 2 : seconds < 3600000 ? 3 : 4;
    return QStringLiteral("%1:%2:%3")
        .arg(lastDigits(seconds / 3600, hourDigits), lastDigits((seconds % 3600) / 60, 2),
             lastDigits(seconds % 60, 2));
}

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
