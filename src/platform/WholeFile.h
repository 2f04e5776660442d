// Writes a small file so that it is either there whole or not at all, and
// never over anything that already has its name: the bytes go to a new
// temporary file beside it, are synced, and the temporary file is renamed
// to the name only if the name is still free.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk {

// 0 on success, otherwise the errno of the step that failed (EEXIST when
// something already has `path`); nothing is left behind on failure.
// `mode` before the umask (0600 for a file only its owner may read).
int writeWholeNewFile(const QString& path, const QByteArray& bytes, unsigned mode = 0644);

// The same, but what has the name is replaced in one step (the rename of
// the synced temporary file): a reader sees the old file or the new one,
// never a part.  A symbolic link at `path` is replaced by the file, never
// written through.  Only for a replacement the user confirmed.
int writeWholeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace tavrisk
