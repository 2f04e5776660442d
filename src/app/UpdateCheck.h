// The maker's updater tool, started once at start-up when the user lets it
// check for a new version.  The program only launches it: it neither waits for
// it nor reads anything back, and a missing tool is no error.
#pragma once

#include <QString>
#include <QStringList>

namespace tavrisk {

struct UpdaterIdentity {
    QString clientVersion;
    QString clientSecret;  // never logged or shown
};

// applicationDirPath() + "/Corvane/Corvane".
QString updaterPath();

// The tool's arguments, one list entry each (no shell ever sees them).
QStringList updaterArguments(const UpdaterIdentity& identity, bool beta);

// Starts the tool at `updaterPath()` detached when it is an executable file;
// does nothing otherwise.  Silent either way.
void runUpdateCheck(const QString& clientSecret, bool beta);

}  // namespace tavrisk
