// Names of the video files a recording writes.
#pragma once

#include "app/FileType.h"

#include <QDateTime>
#include <QString>

namespace tavrisk {

// Time stamp used in file names: "yyyy.MM.dd_hh.mm.ss.zzz".
QString fileNameTimestamp(const QDateTime& when);

// outDir + "屏幕录像_" + time stamp + extension.
QString defaultFileName(const QString& outDir, FileType fileType, const QDateTime& now);

// The name the next recording writes to: a time stamp already in the name
// (with any split suffix after it) is renewed, the extension is made to match
// the file type, and an existing file is never overwritten.  The time stamp is
// looked for in the file's name only, never in its folders.
QString refreshedFileName(const QString& path, FileType fileType, const QDateTime& now);

// `path` when nothing has that name (a dangling symbolic link counts as
// something); otherwise "_" + time stamp goes before the extension, and then
// "_1", "_2", ... until the name is free.
QString freeFileName(const QString& path, const QDateTime& now);

}  // namespace tavrisk
