// Names of the video files a recording writes.
#pragma once

#include "base/FileType.h"

#include <QDateTime>
#include <QString>

namespace tavrisk {

// The user's videos folder, with a trailing "/": where recordings go until
// another folder is chosen.
QString defaultOutputDirectory();

// Makes sure the folder of the output file `path` exists.  Only the default
// folder is created: a folder the user chose and that has gone away is not
// made again behind the user's back.  False when the folder is missing.
bool ensureOutputDirectory(const QString& path);

// Whether an output path names a folder rather than a file: it ends with "/"
// or it is a folder that exists.  Such a path means "into this folder, under
// the default name"; taken as a file name it would become "folder.mkv" beside
// the folder, or a hidden "folder/.mkv" inside it.
bool pathNamesFolder(const QString& path);

// `path` itself, or, when it names a folder, the default file name in it.
QString outputFileFor(const QString& path, FileType fileType, const QDateTime& now);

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
