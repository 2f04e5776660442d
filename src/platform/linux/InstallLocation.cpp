/*
 * Decides whether the program folder lies under /usr or /opt. If it does and the folder is named
 * bin, shared files are looked up in ../share/tavrisk beside it; otherwise the program folder
 * itself is used.
 */
#include "platform/InstallLocation.h"

#include <QDir>

namespace tavrisk {
namespace {

bool isInside(const QString& path, const QString& root) {
    // Comparing against root plus '/' keeps a path such as /usrlocal from matching /usr.
    return path == root || path.startsWith(root + '/');
}

}  // namespace

bool isInstalledLocation(const QString& programDirectory) {
    // cleanPath collapses forms such as /usr/./bin/ to /usr/bin before the prefix test.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(programDirectory));
    return isInside(path, QStringLiteral("/usr")) || isInside(path, QStringLiteral("/opt"));
}

QString programFilesDirectory(const QString& programDirectory) {
    const QDir program(programDirectory);
    if (!isInstalledLocation(programDirectory) || program.dirName() != QLatin1String("bin"))
        return programDirectory;
    return QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/tavrisk")));
}

}  // namespace tavrisk
