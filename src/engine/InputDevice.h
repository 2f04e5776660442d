// Opening a capture input by the program's format and device names: the
// platform layer maps them onto this system's devices first.
#pragma once

#include "engine/FfmpegPtr.h"

#include <QByteArray>

namespace tavrisk {

// Registers FFmpeg's devices once per process.
void ensureDevicesRegistered();

// Opens the input; options may be null.  Returns 0 or a negative FFmpeg error.
// sinkMonitor, when given, tells whether the input is a sink's monitor, which
// may stay silent until the sink next renders.  interrupt, when given, lets
// its owner break off a blocked open or read.
int openCaptureInput(InputContextPtr& input, const QByteArray& format, const QByteArray& device,
                     AVDictionary** options, bool* sinkMonitor = nullptr,
                     const AVIOInterruptCB* interrupt = nullptr);

}  // namespace tavrisk
