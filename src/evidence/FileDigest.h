// SHA-256 of a whole file, read in large sequential chunks: the digest, not
// the system calls, is the limit.
#pragma once

#include <QString>

namespace tavrisk {

// 64 lower-case hex digits; empty with `problem` set when the file cannot be
// opened or read.
QString sha256OfFile(const QString& path, QString* problem);

}  // namespace tavrisk
