// Opening a capture input by the program's format and device names: the
// platform layer maps them onto this system's devices first.
#pragma once

#include "engine/FfmpegPtr.h"

#include <QByteArray>

namespace tavrisk {

// Registers FFmpeg's devices once per process.
void ensureDevicesRegistered();

// What opening learnt of an input.
struct OpenedInput {
    // A sink's monitor, which may stay silent until the sink next renders.
    bool sinkMonitor = false;
    // The name of the input's stream at the sound server, unique in this
    // process; empty for inputs that are no sound-server stream.  A read that
    // waits on a silent stream heeds no interrupt: ending the stream at the
    // server (endSoundStream) is what breaks it off.
    QByteArray soundStream;
};

// Opens the input; options may be null.  Returns 0 or a negative FFmpeg error.
// opened, when given, learns what kind of input it is.  interrupt, when
// given, lets its owner break off a blocked open or read of the inputs that
// heed it.
int openCaptureInput(InputContextPtr& input, const QByteArray& format, const QByteArray& device,
                     AVDictionary** options, OpenedInput* opened = nullptr,
                     const AVIOInterruptCB* interrupt = nullptr);

}  // namespace tavrisk
