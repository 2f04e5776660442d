// The digest of a closed video file, as the report and the audit log state it.
#pragma once

#include <QDateTime>
#include <QString>

namespace tavrisk {

// SHA-256 of a whole file as lower-case hex, read in large chunks; empty (and
// a run-log line) when the file cannot be opened or read.  Notes what the
// digest was computed over (recording/HashedFiles.h) and that it is under way
// (recording/HashInFlight.h).
QString hashFile(const QString& path);

// "yyyy年MM月dd日hh时mm分ss秒": the start, pause, resume and end times of
// the report, and so of a recording's start text and pause log.
QString reportTimeText(const QDateTime& when);

}  // namespace tavrisk
