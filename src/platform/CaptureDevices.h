// How the program's device names map onto this system's capture devices.
// The engine opens whatever format and device come back.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk {

struct CaptureInput {
    QByteArray format;   // FFmpeg input format name
    QByteArray device;   // FFmpeg device (URL) for that format
};

// The screen ("gdigrab"/"desktop", "dshow"/"video=UScreenCapture"), the sound
// loopback ("dshow"/"audio=virtual-audio-capturer"), named sound sources
// ("dshow"/"audio=NAME") and cameras ("dshow"/"video=NAME") become this
// system's devices; any other format passes through unchanged.
CaptureInput resolveCaptureInput(const QByteArray& format, const QByteArray& device);

// The source that carries what the computer plays, empty when none is known.
QByteArray loopbackSourceName();

// The camera's user-visible name for a device node, empty when unknown.
QByteArray cameraName(const QByteArray& devicePath);

enum class ElevationResult { Started, Refused, Unavailable };
// Starts program with the parameter text under administrator rights; does
// not wait for it.
ElevationResult startElevated(const QString& program, const QString& parameters);

}  // namespace tavrisk
