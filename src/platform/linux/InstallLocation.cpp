#include "platform/InstallLocation.h"

#include <QDir>

namespace tavrisk {
namespace {

bool isInside(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + '/');
}

}  // namespace

bool isInstalledLocation(const QString& programDirectory) {
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(programDirectory));
    return isInside(path, QStringLiteral("/usr")) || isInside(path, QStringLiteral("/opt"));
}

}  // namespace tavrisk
