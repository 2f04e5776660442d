// The options another program drives the recorder with.
#pragma once

#include "app/RecordConfig.h"

#include <QStringList>

class QCoreApplication;

namespace tavrisk {

// What one command-line run asks for besides the settings; never stored.
struct CommandLineRequest {
    QString filePath;     // the output file, or a folder for it (see applyFilePath)
    int screenIndex = 0;  // counted from 0
    bool allScreen = false;
    QString instanceId;  // the local server's name, for stop requests
    bool stop = false;   // only ask the instance named instanceId to stop
};

struct CommandLineOptions {
    RecordConfig settings;
    CommandLineRequest request;
};

// The stored settings overlaid with the application's options, and what
// the run asks for.  Help, an
// unknown option or a missing value end the process through the parser.
// Paths given relative (the output file, a watermark picture) count from
// `callerDirectory`, the directory the caller started the program in: the
// program itself works from its own directory.
//
// A numeric option whose value is no whole number, or lies outside the range
// its help names, leaves its field as it was and adds one line to `refused`
// ("-option \"value\": what is allowed"); a run with refused values must not
// record.
CommandLineOptions parseCommandLine(QCoreApplication& application, const QString& callerDirectory,
                                    QStringList* refused = nullptr);

// Same, on an explicit argument list (first entry: the program) over `start`.
CommandLineOptions parseCommandLine(const QStringList& arguments, RecordConfig start,
                                    const QString& callerDirectory = QString(), QStringList* refused = nullptr);

// A given filePath decides the output directory and, by its case-sensitive
// extension, the container; without a "." the stored container stays.  A
// filePath that names a folder (a trailing "/", or a folder that exists)
// becomes the output directory and the file gets the default name: filePath
// is emptied.
void applyFilePath(CommandLineRequest& request, RecordConfig& config);

}  // namespace tavrisk
