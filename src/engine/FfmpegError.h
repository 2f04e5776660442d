// The second piece of an engine failure's log line: what FFmpeg says about
// the failing call's return value, so that "couldn't open input video stream"
// also tells why (": No such file or directory").
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <QByteArray>

namespace tavrisk {

// ": " followed by FFmpeg's text for the negative return code.
inline QByteArray ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QByteArray(": ") + QByteArray(text);
}

}  // namespace tavrisk
