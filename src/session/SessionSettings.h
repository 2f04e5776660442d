// The settings a recording session works from, copied in by the main window
// from the loaded settings or from the command line.
#pragma once

#include "app/FileType.h"
#include "app/WaterMarkType.h"

#include <QString>

namespace tavrisk {

struct SessionSettings {
    QString outDir;          // always ends with "/" once set
    FileType fileType = FileType::Mkv;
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
    bool showFolder = true;
    bool pdfSummary = true;
    int pdfThumbnailSeconds = 0;  // 0: the interval that fills at most 20 pages
    WaterMarkType waterMarkType = WaterMarkType::None;
    QString textWaterMark;
    QString picWaterMark;
    bool useCamera = false;
    QString rtmpServer;
};

}  // namespace tavrisk
