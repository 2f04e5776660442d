#include "platform/WholeFile.h"

#include "platform/NewFile.h"

#include <QFileInfo>

#include <cerrno>

namespace tavrisk {
namespace {

constexpr int kTemporaryNameAttempts = 100;

// A new temporary file beside `path`, under a name nobody else uses.
FileHandle createTemporary(const QString& path, unsigned mode, QString* temporary, int* error) {
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + "/." + info.fileName() + ".part";
    for (int n = 0; n < kTemporaryNameAttempts; ++n) {
        *temporary = stem + (n == 0 ? QString() : QString::number(n));
        FileHandle file = FileHandle::createNew(*temporary, error, mode);
        if (file.isOpen() || *error != EEXIST)
            return file;
    }
    return FileHandle();
}

// Writes the bytes to a temporary file beside `path` and puts it in place
// with `place` (from, to) returning 0 or an errno.
template <typename Place>
int writeWhole(const QString& path, const QByteArray& bytes, unsigned mode, Place place) {
    QString temporary;
    int error = 0;
    FileHandle file = createTemporary(path, mode, &temporary, &error);
    if (!file.isOpen())
        return error ? error : EEXIST;
    std::int64_t result = file.write(bytes.constData(), std::size_t(bytes.size()));
    if (result >= 0)
        result = file.sync();
    if (result >= 0)
        result = file.close();
    if (result >= 0)
        result = -place(temporary, path);
    if (result < 0) {
        file.close();
        removeName(temporary);
        return int(-result);
    }
    syncFolder(QFileInfo(path).absolutePath());
    return 0;
}

}  // namespace

int writeWholeNewFile(const QString& path, const QByteArray& bytes, unsigned mode) {
    if (pathIsTaken(path))
        return EEXIST;  // no temporary file left behind for a name never free
    return writeWhole(path, bytes, mode, renameWithoutReplacing);
}

int writeWholeFileReplacing(const QString& path, const QByteArray& bytes) {
    return writeWhole(path, bytes, 0644, renameReplacing);
}

}  // namespace tavrisk
