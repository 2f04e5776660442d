// Tells an installed copy of the program from one unpacked anywhere else.
#pragma once

#include <QString>

namespace tavrisk {

// True when `programDirectory` lies where the system's package manager
// installs programs, so nothing may be written beside the program.
bool isInstalledLocation(const QString& programDirectory);

}  // namespace tavrisk
