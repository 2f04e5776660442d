// The settings a recording session works from, made by the main window from
// the user's settings (loaded, edited or given on the command line).
#pragma once

#include "app/RecordConfig.h"
#include "recording/RecordingSettings.h"

namespace tavrisk {

using SessionSettings = RecordingSettings;

// The settings of `config` that a recording uses, with a stored number that
// names no file type read as MKV and one that names no watermark as Unknown.
SessionSettings sessionSettingsOf(const RecordConfig& config);

}  // namespace tavrisk
