// The folder recordings are written to: the user's videos folder unless the
// user chose another one.
#include "recording/OutputFileName.h"

#include "base/RunLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrisk {

QString defaultOutputDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/");
}

bool ensureOutputDirectory(const QString& path) {
    const QDir directory = QFileInfo(path).absoluteDir();
    if (directory.exists())
        return true;
    // A fresh account has no videos folder until something puts a file there.
    if (QDir::cleanPath(directory.absolutePath()) != QDir::cleanPath(defaultOutputDirectory()))
        return false;
    if (!QDir().mkpath(directory.absolutePath())) {
        logLine(kErr, "创建默认保存目录失败: ", directory.absolutePath());
        return false;
    }
    logLine(kInfo, "创建默认保存目录: ", directory.absolutePath());
    return true;
}

}  // namespace tavrisk
