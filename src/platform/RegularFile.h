// Reading a file the user named without trusting what it is: a FIFO or a
// device under that name would block the reader or never end, and a huge
// file would hold start-up for as long as it takes to read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tavrisk {

enum class RegularFileStatus { Read, Missing, NotRegular, TooLarge, Unreadable };

// Reads the whole file when it is a regular file (a link to one counts) of at
// most maxBytes.  Opening never waits: whatever the name stands for is
// checked on the opened handle itself.
RegularFileStatus readRegularFile(const QString& path, std::int64_t maxBytes, QByteArray* content);

}  // namespace tavrisk
