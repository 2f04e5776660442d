// The settings a recording session works from, copied in by the main window
// from the loaded settings or from the command line.
#pragma once

#include <QString>

namespace tavrisk {

struct SessionSettings {
    QString outDir;          // always ends with "/" once set
    int fileType = 0;        // 0 MKV, 1 MP4, 2 FLV
    bool splitBySize = false;
    int maxSingleFileSize = 1024;  // MB
    bool splitByTime = false;
    int maxSingleFileTime = 12;    // hours
    bool reachTimeStop = false;
    int videoFrameRate = 15;
    int videoQuality = 20;
    QString audioDev;
    QString videoDev;
    bool showTask = false;
    int waterMarkType = 0;   // 0 none, 1 text, 2 picture
    QString textWaterMark;
    QString picWaterMark;
    bool useCamera = false;
    QString rtmpServer;
};

}  // namespace tavrisk
