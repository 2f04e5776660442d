// The capture devices offered to the user, listed once at start-up, and the
// check (and registration, where the system needs one) of the screen and
// sound-loopback devices.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrisk {

// The two fixed entries come first: no sound, and what the computer plays.
inline constexpr const char* kNoSoundEntry = "不录制声音";
inline constexpr const char* kLoopbackEntry = "声卡(电脑播放的声音)";

// Screen-capture pseudo-cameras never offered as cameras.
inline constexpr const char* excludedVideoDevices[] = {"screen-capture-recorder", "Medialooks Screen Capture",
                                                      "OBS-Camera", "UScreenCapture"};

// Snapshots of the process-wide lists (UTF-8 names).
QList<QByteArray> audioDeviceList();
QList<QByteArray> cameraDeviceList();

// Appends the listed cameras; true when the screen device opens.
bool listVideoDevices();
// Appends the listed sound sources; true when the loopback device opens.
bool listAudioDevices();

bool registerDevices();
bool registerScreenDevice(bool force);
bool registerAudioDevice(bool force);
bool runElevated(const QString& parameters);

// The listing rules on their own: names that pass into each list.
bool isExcludedVideoDevice(const QByteArray& name);

}  // namespace tavrisk
