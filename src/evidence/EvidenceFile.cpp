/*
 * Writes a file that must not replace anything. The bytes go to a hidden temporary beside the
 * target, which is synced, closed and only then renamed onto the still free name. A failing step
 * removes the temporary and returns its errno.
 */
#include "evidence/EvidenceFile.h"

#include "platform/NewFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

namespace tavrisk {

int writeNewEvidenceFile(const QString& path, const QByteArray& bytes, unsigned mode) {
    if (pathIsTaken(path))
        return EEXIST;
    const QFileInfo info(path);
    // The process id keeps two programs writing the same name apart.
    const QString temporary =
        info.absolutePath() + "/." + info.fileName() + ".part" + QString::number(QCoreApplication::applicationPid());
    int error = 0;
    FileHandle file = FileHandle::createNew(temporary, &error, mode);
    if (!file.isOpen())
        return error ? error : EEXIST;
    std::int64_t result = file.write(bytes.constData(), std::size_t(bytes.size()));
    if (result >= 0)
        result = file.sync();
    if (result >= 0)
        result = file.close();
    if (result >= 0)
        result = -renameWithoutReplacing(temporary, path);
    if (result < 0) {
        file.close();
        removeName(temporary);
        return int(-result);
    }
    syncFolder(info.absolutePath());
    return 0;
}

}  // namespace tavrisk
