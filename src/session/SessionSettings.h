// The settings a recording session works from, made by the main window from
// the user's settings (loaded, edited or given on the command line).
#pragma once

#include "app/RecordConfig.h"
#include "app/WaterMarkType.h"
#include "base/FileType.h"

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
    QString signingKey;       // an organisation's Ed25519 key file; empty: the program's own
    QString timestampServer;  // RFC 3161 server (http://); empty: no timestamp
};

// The settings of `config` that a recording uses, with a stored number that
// names no file type read as MKV and one that names no watermark as Unknown.
SessionSettings sessionSettingsOf(const RecordConfig& config);

}  // namespace tavrisk
