/*
 * Builds output file names from a folder, a time stamp and the file type's extension, and keeps
 * them off existing paths. refreshedFileName first lets outputFileFor turn a folder into a default
 * name, then renews a time stamp found in the file's own name, makes the extension match, and
 * hands the result to freeFileName.
 */
#include "recording/OutputFileName.h"

#include "platform/NewFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavrisk {

QString fileNameTimestamp(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss.zzz"));
}

QString defaultFileName(const QString& outDir, FileType fileType, const QDateTime& now) {
    return outDir + QString::fromUtf8("屏幕录像_") + fileNameTimestamp(now) +
           extensionForFileType(fileType);
}

bool pathNamesFolder(const QString& path) {
    return path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir();
}

QString outputFileFor(const QString& path, FileType fileType, const QDateTime& now) {
    // An empty path or one naming a file comes back unchanged.
    if (path.isEmpty() || !pathNamesFolder(path))
        return path;
    // cleanPath drops the trailing slash and doubled separators, so exactly one "/" is added back.
    QString folder = QDir::cleanPath(path);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return defaultFileName(folder, fileType, now);
}

QString refreshedFileName(const QString& given, FileType fileType, const QDateTime& now) {
    const QString path = outputFileFor(given, fileType, now);
    // The optional "_N" group takes in a numeric suffix after the stamp, so it is replaced along
    // with it: "rec_<stamp>_2.mkv" becomes "rec_<new stamp>.mkv". The dots are unescaped and match
    // any character.
    static const QRegularExpression stamp(
        QStringLiteral("(\\d{4}.\\d{2}.\\d{2}_\\d{2}.\\d{2}.\\d{2}.\\d{3})(_\\d{1,})?"));
    const QString ts = fileNameTimestamp(now);
    const QString ext = extensionForFileType(fileType);

    // Only the file's own name carries a time stamp: a folder that looks
    // like one is part of where the user wants the file, not of its name.
    QString name = path;
    // Both separators count; for a bare name lastIndexOf gives -1, so the search starts at 0.
    const int nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    // Matching begins at nameStart, so a stamp-like folder name earlier in the path is never
    // touched.
    const QRegularExpressionMatch m = stamp.match(name, nameStart);
    if (m.hasMatch())
        name.replace(m.capturedStart(0), m.capturedLength(0), ts);

    // A name already ending in the type's extension is left as it is; otherwise its ending is
    // replaced by that extension.
    if (!name.endsWith(ext))
        name = pathWithoutExtension(name) + ext;
    return freeFileName(name, now);
}

QString freeFileName(const QString& path, const QDateTime& now) {
    if (!pathIsTaken(path))
        return path;
    const QString stem = pathWithoutExtension(path);
    const QString ext = fileNameExtension(path);
    // With "a.mkv" taken the candidates run "a_<stamp>.mkv", then "a_<stamp>_1.mkv",
    // "a_<stamp>_2.mkv" and so on; the loop stops only at a free name.
    const QString stamped = stem + QStringLiteral("_") + fileNameTimestamp(now);
    QString name = stamped + ext;
    for (int n = 1; pathIsTaken(name); ++n)
        name = stamped + QStringLiteral("_") + QString::number(n) + ext;
    return name;
}

}  // namespace tavrisk
