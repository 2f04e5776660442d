/*
 * Installs the process crash handler, then sets the report prefix to the data directory joined
 * with the program version.
 */
#include "app/CrashReport.h"

#include "base/DataDirectory.h"
#include "platform/CrashHandler.h"

#include <QFile>

namespace tavrisk {

void installCrashReports() {
    installCrashHandler();
    sendCrashReportsTo(dataDirectory());
}

void sendCrashReportsTo(const QString& directory) {
    setCrashReportPrefix(QFile::encodeName(directory + QString::fromLatin1(programVersion)));
}

}  // namespace tavrisk
