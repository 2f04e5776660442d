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
int writeWholeNewFile(const QString& path, const QByteArray& bytes);

}  // namespace tavrisk
