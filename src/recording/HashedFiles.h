// What each digest of this process was computed over: the identity of the
// open file the bytes came from.  A later reader of a recording (the
// summary's pictures) opens the file once and reads it only while the
// handle is still that file, so what it shows is what the digest vouches for.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <QString>

#include <optional>

namespace tavrisk {

// Notes that `hash` is the digest of the file `path` was when it was
// `identity`, unchanged from the first byte read to the last.
void noteHashedFile(const QString& path, const QString& hash, const FileIdentity& identity);

// The identity the file had when `hash` was computed for `path`; none when
// this process never hashed it to that digest (or it changed while read).
std::optional<FileIdentity> hashedIdentity(const QString& path, const QString& hash);

}  // namespace tavrisk
