// The capture devices offered to the user, listed once at start-up, and the
// check of the screen and sound-loopback devices.  This system's capture
// devices need no registration: an input that does not open is reported.
#pragma once

#include "engine/WorkerThread.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <thread>

namespace tavrisk {

// The two fixed entries come first: no sound, and what the computer plays.
inline constexpr const char* kNoSoundEntry = "不录制声音";
inline constexpr const char* kLoopbackEntry = "声卡(电脑播放的声音)";

// Screen-capture pseudo-cameras never offered as cameras.
inline constexpr const char* excludedVideoDevices[] = {"screen-capture-recorder", "Medialooks Screen Capture",
                                                      "OBS-Camera", "UScreenCapture"};

// Snapshots of the process-wide lists (UTF-8).  Each listing rebuilds its
// list, so listing twice never offers a device twice.
//
// Sound: the fixed entries, then each source as people know it (the sound
// server's description).  The setting stores, and a recording opens, the
// source's stable name; these two map between the forms.  A text that is no
// entry (or no listed name) comes back unchanged, so a stored source that is
// gone is opened by its name, fails, and the recording goes on without sound.
QList<QByteArray> audioDeviceList();
QByteArray audioDeviceName(const QByteArray& entry);
QByteArray audioDeviceEntry(const QByteArray& name);
QList<QByteArray> cameraDeviceList();

// Lists the cameras; true when the screen device opens.
bool listVideoDevices();
// Lists the sound sources; true when the loopback device opens.
bool listAudioDevices();

// Lists both; true when the screen and the loopback both open.
bool checkDevices();

// An input by the program's own format and device names.
struct CaptureInputName {
    const char* format;
    const char* device;
};
inline constexpr CaptureInputName kScreenInput{"dshow", "video=UScreenCapture"};
inline constexpr CaptureInputName kDesktopInput{"gdigrab", "desktop"};
inline constexpr CaptureInputName kLoopbackInput{"dshow", "audio=virtual-audio-capturer"};
// What the input is on this system, as the run log names it: FFmpeg's
// format and device ("x11grab :0", "pulse @DEFAULT_MONITOR@").
QByteArray captureInputName(const CaptureInputName& input);

// The listing rules on their own: names that pass into each list.
bool isExcludedVideoDevice(const QByteArray& name);

// The start-up check (checkDevices) on its own thread, so that nothing on
// the way to the first recorded frame waits for it; done gets its result on
// that thread.  The destructor waits for the check to end.
class BackgroundDeviceCheck {
public:
    explicit BackgroundDeviceCheck(std::function<void(bool)> done);
    ~BackgroundDeviceCheck();
    BackgroundDeviceCheck(const BackgroundDeviceCheck&) = delete;
    BackgroundDeviceCheck& operator=(const BackgroundDeviceCheck&) = delete;

private:
    WorkerThread thread_;
};

}  // namespace tavrisk
