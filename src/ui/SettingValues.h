// The values the settings dialog edits: loaded from the main window before
// the dialog shows, read back by the main window only when the user confirms.
#pragma once

#include "base/FileType.h"
#include "base/OutputMode.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace tavrisk {

// A hotkey as the dialog and SRConfig.json keep it: Qt key codes, modifiers first.
using KeyList = QList<int>;

struct HotkeyLists {
    KeyList hotKey;      // screenshot
    KeyList stopKey;     // stop recording
    KeyList regKey;      // region recording
    KeyList screen1Key;  // record screen 1 (the whole screen when there is one)
    KeyList screen2Key;  // record screen 2
};

struct SettingValues {
    OutputMode outputMode = OutputMode::File;
    QString outputPath;  // directory, base name and extension
    QString rtmpServer;
    FileType fileType = FileType::Mkv;
    QString videoFrameRate = QStringLiteral("15");  // the frame-rate box's text
    int videoQuality = 20;
    int waterMarkType = 0;  // 0 none, 1 text, 2 picture
    QString textWaterMark;
    QString picWaterMark;
    bool useCamera = false;
    QString videoDev;
    QString audioDev;  // as the sound list shows it
    bool showTask = true;
    bool checkUpdate = true;
    bool checkBeta = false;
    bool splitBySize = false;
    bool splitByTime = true;
    int maxSingleFileSize = 1024;  // MB
    int maxSingleFileTime = 12;    // hours
    bool reachTimeStop = false;
    bool beginTimeEnabled = false;
    std::int64_t beginTime = 0;  // seconds since 1970-01-01 UTC
    bool endTimeEnabled = false;
    std::int64_t endTime = 0;  // seconds since 1970-01-01 UTC
    bool picUseWater = true;
    bool recordLayered = false;
    HotkeyLists keys;
};

}  // namespace tavrisk
