/*
 * Builds a session's settings from the user's RecordConfig, copying each field a recording uses
 * and converting the two stored enumerations.
 */
#include "session/SessionSettings.h"

namespace tavrisk {

SessionSettings sessionSettingsOf(const RecordConfig& config) {
    SessionSettings s;
    s.outDir = config.outDir;
    // The stored type goes in as an int, so fileTypeOf alone decides what a value outside the
    // enumeration becomes.
    s.fileType = fileTypeOf(int(config.fileType));
    s.splitBySize = config.splitBySize;
    s.maxSingleFileSize = config.maxSingleFileSize;
    s.splitByTime = config.splitByTime;
    s.maxSingleFileTime = config.maxSingleFileTime;
    s.reachTimeStop = config.reachTimeStop;
    s.videoFrameRate = config.videoFrameRate;
    s.videoQuality = config.videoQuality;
    s.audioDev = config.audioDev;
    s.videoDev = config.videoDev;
    s.showTask = config.showTask;
    s.showFolder = config.showFolder;
    s.pdfSummary = config.pdfSummary;
    s.pdfThumbnailSeconds = config.pdfThumbnailSeconds;
    // Converted the same way as the file type, so waterMarkTypeOf decides any unknown stored
    // number.
    s.waterMarkType = waterMarkTypeOf(int(config.waterMarkType));
    s.textWaterMark = config.textWaterMark;
    s.picWaterMark = config.picWaterMark;
    s.useCamera = config.useCamera;
    s.rtmpServer = config.rtmpServer;
    s.signingKey = config.signingKey;
    s.timestampServer = config.timestampServer;
    return s;
}

}  // namespace tavrisk
