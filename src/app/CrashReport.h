// Crash reports of this program: a fatal fault anywhere in the process leaves
// a report named after the program version and the local time in the data
// directory ("1.8.0.1199-20240105-093012.dmp"), unless a debugger is attached.
#pragma once

#include <QString>

namespace tavrisk {

// The first thing main does, so that the whole run is covered.  Reports go
// to the data directory as it is at this moment.
void installCrashReports();

// Reports from now on go to `directory` (ending with "/"), which is not
// created here: while it does not exist no report is written.
void sendCrashReportsTo(const QString& directory);

}  // namespace tavrisk
