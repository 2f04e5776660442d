// Tells an installed copy of the program from one unpacked anywhere else.
#pragma once

#include <QString>

namespace tavrisk {

// True when `programDirectory` lies where the system's package manager
// installs programs, so nothing may be written beside the program.
bool isInstalledLocation(const QString& programDirectory);

// Where the files the program reads beside itself live (Qt's translations,
// the UI font, the manual): the program's own directory, or for an installed
// copy in <prefix>/bin the shared <prefix>/share/tavrisk.
QString programFilesDirectory(const QString& programDirectory);

}  // namespace tavrisk
