// Names of the video files a recording writes.
#pragma once

#include <QDateTime>
#include <QString>

namespace tavrisk {

// ".mp4" for 1, ".flv" for 2, ".mkv" for anything else.
QString extensionForFileType(int fileType);

// Time stamp used in file names: "yyyy.MM.dd_hh.mm.ss.zzz".
QString fileNameTimestamp(const QDateTime& when);

// outDir + "屏幕录像_" + time stamp + extension.
QString defaultFileName(const QString& outDir, int fileType, const QDateTime& now);

// The name the next recording writes to: a time stamp already in the name
// (with any split suffix after it) is renewed, the extension is made to match
// the file type, and an existing file is never overwritten.  The time stamp is
// looked for in the file's name only, never in its folders.
QString refreshedFileName(const QString& path, int fileType, const QDateTime& now);

// `path` when nothing has that name (a dangling symbolic link counts as
// something); otherwise "_" + time stamp goes before the extension, and then
// "_1", "_2", ... until the name is free.
QString freeFileName(const QString& path, const QDateTime& now);

// The file type a user-given path asks for ("a.mp4" -> 1, "a.flv" -> 2, any
// other extension -> 0); a path without "." keeps `current`.
int fileTypeOfPath(const QString& path, int current);

}  // namespace tavrisk
