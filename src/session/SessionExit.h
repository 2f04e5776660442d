// A recording that the process ends under.  Some code ends the process with
// exit() while a recording runs: Qt's X11 connection does so when the display
// server goes away.  Without help the file would lose its end (an MP4 is then
// unplayable) and the recording its report.
#pragma once

namespace tavrisk {

class RecordingSession;

// Makes `session` the one finished when the process exits while it records;
// nullptr when it goes away.  GUI thread.
void finishRecordingAtExit(RecordingSession* session);

}  // namespace tavrisk
