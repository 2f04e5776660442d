// Where a recording goes: a local file or an RTMP stream.  Chosen per run in
// the settings dialog, never stored.
#pragma once

namespace tavrisk {

enum class OutputMode { File = 0, Stream = 1 };

}  // namespace tavrisk
