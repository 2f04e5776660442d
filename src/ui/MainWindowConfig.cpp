// The settings the window writes back at exit: what is in force now, not
// what was loaded.  A frame rate the start corrected, the folder of the file
// being named and the camera as the user left it all reach the file.
#include "ui/MainWindow.h"

#include "session/RecordingSession.h"

#include <QDir>
#include <QFileInfo>

namespace tavrisk {
namespace {

QString withSlash(QString directory) {
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

}  // namespace

RecordConfig MainWindow::currentSettings() const {
    // The window's own copy holds what the session never uses (key lists,
    // update checks, screenshot watermark).
    RecordConfig current = config;
    const SessionSettings& s = session->settings();
    current.fileType = int(s.fileType);
    current.splitBySize = s.splitBySize;
    current.maxSingleFileSize = s.maxSingleFileSize;
    current.splitByTime = s.splitByTime;
    current.maxSingleFileTime = s.maxSingleFileTime;
    current.reachTimeStop = s.reachTimeStop;
    current.videoFrameRate = s.videoFrameRate;
    current.videoQuality = s.videoQuality;
    current.audioDev = s.audioDev;
    current.videoDev = s.videoDev;
    current.showTask = s.showTask;
    current.showFolder = s.showFolder;
    current.pdfSummary = s.pdfSummary;
    current.pdfThumbnailSeconds = s.pdfThumbnailSeconds;
    current.waterMarkType = int(s.waterMarkType);
    current.textWaterMark = s.textWaterMark;
    current.picWaterMark = s.picWaterMark;
    current.useCamera = s.useCamera;
    current.rtmpServer = s.rtmpServer;
    // The file name may have been chosen with a folder of its own.
    const QString outputPath = session->outputPath();
    current.outDir = outputPath.isEmpty() ? s.outDir
                                          : withSlash(QFileInfo(outputPath).absoluteDir().absolutePath());
    return current;
}

void MainWindow::saveConfig() { tavrisk::saveConfig(currentSettings()); }

}  // namespace tavrisk
