// Writes a crash report into the data directory when the process dies of a fatal fault.
#pragma once

#include <QString>

namespace tavrisk {

// Installs the handler; reports are named after `programVersion` and the local
// time and written to `directory` (ending with "/").
void installCrashReporter(const QString& directory, const char* programVersion);

}  // namespace tavrisk
