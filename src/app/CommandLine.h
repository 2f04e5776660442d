// The options another program drives the recorder with.
#pragma once

#include "app/RecordConfig.h"

#include <QStringList>

class QCoreApplication;

namespace tavrisk {

// The stored settings overlaid with the application's options.  Help, an
// unknown option or a missing value end the process through the parser.
// Paths given relative (the output file, a watermark picture) count from
// `callerDirectory`, the directory the caller started the program in: the
// program itself works from its own directory.
//
// A numeric option whose value is no whole number, or lies outside the range
// its help names, leaves its field as it was and adds one line to `refused`
// ("-option \"value\": what is allowed"); a run with refused values must not
// record.
RecordConfig parseCommandLine(QCoreApplication& application, const QString& callerDirectory,
                              QStringList* refused = nullptr);

// Same, on an explicit argument list (first entry: the program) over `start`.
RecordConfig parseCommandLine(const QStringList& arguments, RecordConfig start,
                              const QString& callerDirectory = QString(), QStringList* refused = nullptr);

// A given filePath decides the output directory and, by its case-sensitive
// extension, the container; without a "." the stored container stays.  A
// filePath that names a folder (a trailing "/", or a folder that exists)
// becomes the output directory and the file gets the default name: filePath
// is emptied.
void applyFilePath(RecordConfig& config);

}  // namespace tavrisk
