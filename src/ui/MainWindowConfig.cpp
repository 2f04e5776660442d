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
    // The window's record holds what the user chose; the session changes
    // what it records with: out-of-range numbers at a start, the camera at a
    // stop, the default folder when there was none.  A stored number that
    // names no file type or watermark is written back as the session read it.
    RecordConfig current = config;
    const SessionSettings& s = session->settings();
    current.fileType = s.fileType;
    current.waterMarkType = s.waterMarkType;
    current.videoFrameRate = s.videoFrameRate;
    current.videoQuality = s.videoQuality;
    current.maxSingleFileSize = s.maxSingleFileSize;
    current.maxSingleFileTime = s.maxSingleFileTime;
    current.useCamera = s.useCamera;
    // The file name may have been chosen with a folder of its own.
    const QString outputPath = session->outputPath();
    current.outDir = outputPath.isEmpty() ? s.outDir
                                          : withSlash(QFileInfo(outputPath).absoluteDir().absolutePath());
    return current;
}

void MainWindow::saveConfig() { tavrisk::saveConfig(currentSettings()); }

}  // namespace tavrisk
