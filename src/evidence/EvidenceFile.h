// The small files of a recording's evidence (signatures, the public key, the
// timestamp reply, the private key itself): created new under a temporary
// name, synced, and renamed only onto a free name, so that each is whole or
// absent and nothing already there is written over or through.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk {

// 0 on success, else the errno of the failed step (EEXIST when the name is taken).
int writeNewEvidenceFile(const QString& path, const QByteArray& bytes, unsigned mode = 0644);

}  // namespace tavrisk
