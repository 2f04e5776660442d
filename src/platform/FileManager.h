// Shows a file to the user in the desktop's file manager, selected.
#pragma once

#include <QString>

namespace tavrisk {

// Asks the file manager to show `path` selected, or opens its folder when no
// file manager takes such requests.  Never blocks and never reports: when
// nothing on the machine can show files (a headless run), nothing happens.
// TAVRISK_NO_FILE_MANAGER=1 in the environment turns it off (tests set it).
void showInFileManager(const QString& path);

}  // namespace tavrisk
