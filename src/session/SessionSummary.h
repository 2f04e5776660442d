// The evidence summary at the end of a file recording: where the session's
// finishing step meets the summary writer.
#pragma once

#include <QRect>
#include <QString>

namespace tavrisk {

class RecordingSession;
struct FinishedRecording;

// After the report: "<last video>.pdf", unless the settings turned it off.
// Runs on the finishing thread; a failure is logged and leaves the report,
// the manifest and the videos as they are.
void writeRecordingSummary(RecordingSession& session, const FinishedRecording& done);

// Which screen(s) show `area`, by name and geometry (GUI thread).
QString screensShowing(const QRect& area);

}  // namespace tavrisk
