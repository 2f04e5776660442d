// The values the settings dialog edits: loaded from the main window before
// the dialog shows, read back by the main window only when the user confirms.
#pragma once

#include "app/RecordConfig.h"
#include "base/OutputMode.h"

#include <QString>
#include <cstdint>

namespace tavrisk {

struct SettingValues {
    // What SRConfig.json keeps, but the sound device as the sound list shows
    // it; the output folder is outputPath's.
    RecordConfig settings;
    // What holds for this run of the program only.
    OutputMode outputMode = OutputMode::File;
    QString outputPath;  // directory, base name and extension
    bool beginTimeEnabled = false;
    std::int64_t beginTime = 0;  // seconds since 1970-01-01 UTC
    bool endTimeEnabled = false;
    std::int64_t endTime = 0;  // seconds since 1970-01-01 UTC
    bool recordLayered = false;
};

}  // namespace tavrisk
