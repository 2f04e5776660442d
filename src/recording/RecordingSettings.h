// What one recording is made with: where its files go and how they are
// split, the picture, the sound device, the watermark, the stream server and
// the evidence settings.  Fixed at the start; the split limits may change
// while it runs.
#pragma once

#include "app/WaterMarkType.h"
#include "base/FileType.h"

#include <QString>

namespace tavrisk {

struct RecordingSettings {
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
    QString signingKey;       // an organisation's Ed25519 key file; empty: the program's own
    QString timestampServer;  // RFC 3161 server (http://); empty: no timestamp
};

}  // namespace tavrisk
