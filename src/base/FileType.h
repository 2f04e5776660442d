// The containers a recording is written in, and the file-name extensions that
// stand for them.  SRConfig.json keeps the type as a number (0 MKV, 1 MP4,
// 2 FLV); any other number means MKV.
//
// A path's extension is its file name's: from the last "." after the last "/"
// or "\", so "/home/u/my.videos/rec" has none.
#pragma once

#include <QString>
#include <optional>

namespace tavrisk {

enum class FileType { Mkv = 0, Mp4 = 1, Flv = 2 };

FileType fileTypeOf(int stored);

// ".mkv", ".mp4" or ".flv".
QString extensionForFileType(FileType type);

// The file name's extension with its ".", or empty.
QString fileNameExtension(const QString& path);

// The path with its file name's extension cut off.
QString pathWithoutExtension(const QString& path);

// The type a user-given path asks for: exactly ".mp4" gives MP4, exactly
// ".flv" FLV, any other extension MKV; nothing for a name without one.
std::optional<FileType> fileTypeOfPath(const QString& path);

}  // namespace tavrisk
