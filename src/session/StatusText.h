// Texts the session shows in the time label while it records.
#pragma once

#include <QString>
#include <cstdint>

namespace tavrisk {

// Size in KB as "NKB" below 1024 KB, else "N.NMB" or "N.NG".
QString formatSize(double kiloBytes);

// "hh:mm:ss" (hours grow to three digits from 100 hours on), followed in file
// mode by "/" and the size text.
QString formatStatusText(std::int64_t elapsedMs, bool streamMode, std::int64_t sizeKB);

}  // namespace tavrisk
