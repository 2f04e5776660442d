// What becomes of a screenshot: the watermark painted onto it, its file name
// and the file itself.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace tavrisk {

// Kind 1 draws `content` as text, kind 2 the picture at the path `content`;
// any other kind leaves the image as it is.  Grey 20-point type or the
// picture, 50 pixels from the left and about 100 above the bottom.
void paintScreenshotWatermark(QImage& image, int kind, const QString& content);

// "<directory>屏幕截图_yyyy.MM.dd_hh.mm.ss.zzz.png"; the directory ends in '/'.
QString screenshotFileName(const QString& directory, const QDateTime& when);

// Writes the image as PNG to a new file of that name; false when the name is
// taken or the folder cannot be written.
bool saveScreenshot(const QImage& image, const QString& path);

// Saves into `directory` under screenshotFileName, or, when a shot taken in
// the same millisecond has that name, under the next free one with "_1",
// "_2", ... before the extension.  0 or the errno of the failure; *savedAs
// gets the name used (or tried last).
int saveNewScreenshot(const QImage& image, const QString& directory, const QDateTime& when, QString* savedAs);

// For a name the user chose: a new file, or, when `replace` (the user
// confirmed replacing what has the name), the file put in place of it in one
// step; a symbolic link there is replaced, never written through.  0 or errno.
int saveScreenshotAs(const QImage& image, const QString& path, bool replace);

}  // namespace tavrisk
