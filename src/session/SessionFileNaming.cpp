// The session's output file name before each file-mode start.
#include "session/OutputFileName.h"
#include "session/RecordingSession.h"

#include "platform/Clock.h"


namespace tavrisk {

void RecordingSession::makeDefaultFileName() {
    if (!outputPath.isEmpty())
        return;
    if (settings.outDir.isEmpty())
        settings.outDir = defaultOutputDirectory();
    outputPath = defaultFileName(settings.outDir, settings.fileType, wallNow());
}

void RecordingSession::refreshFileName() {
    outputPath = refreshedFileName(outputPath, settings.fileType, wallNow());
}

}  // namespace tavrisk
