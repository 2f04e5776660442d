#include "session/OutputFileName.h"

#include "platform/NewFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tavrisk {
namespace {

// Index of the "." that starts the file name's extension, or -1.  Dots in the
// directory part do not count: "/home/u/my.videos/rec" has no extension.
int extensionDot(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot > slash ? dot : -1;
}

}  // namespace

QString extensionForFileType(int fileType) {
    switch (fileType) {
    case 1: return QStringLiteral(".mp4");
    case 2: return QStringLiteral(".flv");
    default: return QStringLiteral(".mkv");
    }
}

QString fileNameTimestamp(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss.zzz"));
}

QString defaultFileName(const QString& outDir, int fileType, const QDateTime& now) {
    return outDir + QString::fromUtf8("屏幕录像_") + fileNameTimestamp(now) +
           extensionForFileType(fileType);
}

QString refreshedFileName(const QString& path, int fileType, const QDateTime& now) {
    static const QRegularExpression stamp(
        QStringLiteral("(\\d{4}.\\d{2}.\\d{2}_\\d{2}.\\d{2}.\\d{2}.\\d{3})(_\\d{1,})?"));
    const QString ts = fileNameTimestamp(now);
    const QString ext = extensionForFileType(fileType);

    // Only the file's own name carries a time stamp: a folder that looks
    // like one is part of where the user wants the file, not of its name.
    QString name = path;
    const int nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QRegularExpressionMatch m = stamp.match(name, nameStart);
    if (m.hasMatch())
        name.replace(m.capturedStart(0), m.capturedLength(0), ts);

    if (!name.endsWith(ext)) {
        const int dot = extensionDot(name);
        name = (dot < 0 ? name : name.left(dot)) + ext;
    }
    return freeFileName(name, now);
}

QString freeFileName(const QString& path, const QDateTime& now) {
    if (!pathIsTaken(path))
        return path;
    const int dot = extensionDot(path);
    const QString stem = dot < 0 ? path : path.left(dot);
    const QString ext = dot < 0 ? QString() : path.mid(dot);
    const QString stamped = stem + QStringLiteral("_") + fileNameTimestamp(now);
    QString name = stamped + ext;
    for (int n = 1; pathIsTaken(name); ++n)
        name = stamped + QStringLiteral("_") + QString::number(n) + ext;
    return name;
}

int fileTypeOfPath(const QString& path, int current) {
    const int dot = extensionDot(path);
    if (dot < 0)
        return current;
    const QString ext = path.mid(dot);
    if (ext == QLatin1String(".mp4"))
        return 1;
    if (ext == QLatin1String(".flv"))
        return 2;
    return 0;
}

}  // namespace tavrisk
