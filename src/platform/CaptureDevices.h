// How the program's device names map onto this system's capture devices.
// The engine opens whatever format and device come back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrisk {

struct CaptureInput {
    QByteArray format;   // FFmpeg input format name
    QByteArray device;   // FFmpeg device (URL) for that format
    // A sound source that carries what a sink plays: it may send nothing
    // until the sink next renders, which can take longer than a quick test.
    bool sinkMonitor = false;
    // The X display's screen, which openScreenGrabber (ScreenGrabber.h) can
    // grab more cheaply than the FFmpeg input named here.
    bool screen = false;
};

// The screen of a Wayland session: the portal's screen cast, which no FFmpeg
// input reads.
inline constexpr const char* kScreenCastFormat = "pipewire";
inline constexpr const char* kScreenCastDevice = "portal";

// The screen ("gdigrab"/"desktop", "dshow"/"video=UScreenCapture"), the sound
// loopback ("dshow"/"audio=virtual-audio-capturer"), named sound sources
// ("dshow"/"audio=NAME") and cameras ("dshow"/"video=NAME") become this
// system's devices; any other format passes through unchanged.  Asks nothing
// of the sound server, so it costs no time on the way to a recording.
CaptureInput resolveCaptureInput(const QByteArray& format, const QByteArray& device);

// A sound source as the sound server lists it: people choose by the
// description, the program stores and opens the name, which stays the same
// while the device is plugged in anywhere.
struct SoundSource {
    QByteArray name;
    QByteArray description;
};

struct SoundSources {
    bool serverAnswered = false;
    QByteArray loopback;         // the source of what the computer plays; empty when none
    QList<SoundSource> sources;  // all other sources, in the server's order
};

// Asks the sound server (at most a couple of seconds when it hangs).
SoundSources listSoundSources();

// One of this process's own recording streams at the sound server, found by
// the stream name it was opened under.
enum class SoundStreamState {
    Unknown,    // no server, no such stream, or a state that tells nothing
    Running,    // its source captures: data comes, though maybe in long blocks
    Suspended,  // its source is suspended and sends nothing until resumed
};
// Ask the sound server (at most a couple of seconds when it hangs).
SoundStreamState soundStreamState(const QByteArray& streamName);
// Has the server end the stream: a read that waits on it returns an error.
// False when the stream was not found or the server did not answer.
bool endSoundStream(const QByteArray& streamName);

// How long the loopback must be held open at the device check before it
// delivers reliably; 0 where it needs no warm-up.
int loopbackWarmUpMs();

// Stand-in cameras, for machines without one (tests): the variable
// TAVRISK_STANDIN_CAMERAS holds one camera a line as "NAME=FORMAT:URL", e.g.
// "Test Camera=lavfi:testsrc=size=640x480:rate=15,realtime".  A camera of
// that name opens that FFmpeg input instead of a device, and the camera list
// offers it.  Nothing else sets the variable; unset, there are none.
QList<QByteArray> standInCameraNames();

// The camera's user-visible name for a device node, empty when unknown.
QByteArray cameraName(const QByteArray& devicePath);

}  // namespace tavrisk
