// Shows files and folders to the user in the desktop's file manager, and
// opens documents and web addresses with the desktop's default handler.
#pragma once

#include <QString>

namespace tavrisk {

// Asks the file manager to show `path` selected, or opens its folder when no
// file manager takes such requests.  Never blocks and never reports: when
// nothing on the machine can show files (a headless run), nothing happens.
// TAVRISK_NO_FILE_MANAGER=1 in the environment turns it off (tests set it).
void showInFileManager(const QString& path);

// Opens the folder `directory` in the file manager, the same way.
void showFolderInFileManager(const QString& directory);

// Opens a local file or an http(s) address with what the desktop uses for it
// (xdg-open, as a detached process given one argument, never a shell line).
// Anything else (another scheme, an empty target) is refused: a setting must
// not be able to launch an arbitrary handler.  Returns whether it was handed
// on.  TAVRISK_NO_FILE_MANAGER=1 turns it off as well.
bool openWithDefaultHandler(const QString& localFileOrWebAddress);

}  // namespace tavrisk
