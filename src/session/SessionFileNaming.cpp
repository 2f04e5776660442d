// The session's output file name before each file-mode start.
#include "recording/OutputFileName.h"
#include "session/RecordingSession.h"

#include "platform/Clock.h"


namespace tavrisk {

void RecordingSession::makeDefaultFileName() {
    if (!outputPath_.isEmpty())
        return;
    if (settings_.outDir.isEmpty())
        settings_.outDir = defaultOutputDirectory();
    outputPath_ = defaultFileName(settings_.outDir, settings_.fileType, wallNow());
}

void RecordingSession::refreshFileName() {
    outputPath_ = refreshedFileName(outputPath_, settings_.fileType, wallNow());
}

}  // namespace tavrisk
