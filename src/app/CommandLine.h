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
RecordConfig parseCommandLine(QCoreApplication& application, const QString& callerDirectory);

// Same, on an explicit argument list (first entry: the program) over `start`.
RecordConfig parseCommandLine(const QStringList& arguments, RecordConfig start,
                              const QString& callerDirectory = QString());

// A given filePath decides the output directory and, by its case-sensitive
// extension, the container; without a "." the stored container stays.
void applyFilePath(RecordConfig& config);

}  // namespace tavrisk
