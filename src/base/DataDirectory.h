// Where the program keeps its own files: settings, run logs, crash reports.
#pragma once

#include <QString>

namespace tavrisk {

inline constexpr const char* programVersion = "1.8.0.1199";

// Always ends with "/".  Starts as the per-user location and may be replaced
// once during start-up; tests point it at a scratch folder.
QString dataDirectory();
void setDataDirectory(const QString& directory);

// The data directory for a program running from `programDirectory`: an
// installed copy keeps the per-user location, any other copy keeps its files
// in "configure/" beside itself.
QString dataDirectoryFor(const QString& programDirectory);

}  // namespace tavrisk
