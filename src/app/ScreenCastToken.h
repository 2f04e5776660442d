// The screen cast's restore token lives in the settings file: read at start,
// written back the moment the portal hands out a new one, so that the next
// run (a command-line one too, which never saves its settings) records
// without asking the user again.
#pragma once

#include <QString>

namespace tavrisk {

// Call once the data directory is settled.  Does nothing outside a Wayland
// session.
void keepScreenCastTokenInSettings();

// Writes the token into the settings file, keeping every other value in it.
void storeScreenCastToken(const QString& token);

}  // namespace tavrisk
