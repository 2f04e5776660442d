/*
 * Maps stored numbers, container types and file-name extensions onto each other; every path helper
 * finds the extension through extensionDot, so they all agree on where it starts.
 */
#include "base/FileType.h"

#include <algorithm>

namespace tavrisk {
namespace {

// Index of the "." that starts the file name's extension, or -1.
int extensionDot(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last separator belongs to a folder name: for "a.b/c" the dot is at 1 and
    // the slash at 3, giving -1.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot > slash ? dot : -1;
}

}  // namespace

FileType fileTypeOf(int stored) {
    switch (stored) {
    case 1: return FileType::Mp4;
    case 2: return FileType::Flv;
    default: return FileType::Mkv;
    }
}

QString extensionForFileType(FileType type) {
    switch (type) {
    case FileType::Mp4: return QStringLiteral(".mp4");
    case FileType::Flv: return QStringLiteral(".flv");
    case FileType::Mkv: break;
    }
    return QStringLiteral(".mkv");
}

QString fileNameExtension(const QString& path) {
    const int dot = extensionDot(path);
    // The dot is kept: "rec.mp4" gives ".mp4".
    return dot < 0 ? QString() : path.mid(dot);
}

QString pathWithoutExtension(const QString& path) {
    const int dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

std::optional<FileType> fileTypeOfPath(const QString& path) {
    const int dot = extensionDot(path);
    if (dot < 0)
        return std::nullopt;
    const QString extension = path.mid(dot);
    if (extension == extensionForFileType(FileType::Mp4))
        return FileType::Mp4;
    if (extension == extensionForFileType(FileType::Flv))
        return FileType::Flv;
    // The comparison is case-sensitive, so ".MP4" or ".txt" both give MKV.
    return FileType::Mkv;
}

}  // namespace tavrisk
