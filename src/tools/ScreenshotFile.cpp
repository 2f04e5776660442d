/*
 * Paints an optional watermark onto a screenshot, names its file after the moment it was taken,
 * and writes it as PNG. Each save encodes the whole PNG into memory before any file is touched, so
 * a failed encoding creates no file. The file helpers tell "new file" from "replace" and report
 * errno values that the callers pass on.
 */
#include "tools/ScreenshotFile.h"

#include "platform/WholeFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>

#include <cerrno>

namespace tavrisk {

// drawText takes y as the text baseline, so the text sits 100 pixels above the bottom edge.
void paintScreenshotWatermark(QImage& image, int kind, const QString& content) {
    if (kind != 1 && kind != 2)
        return;
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPointSize(20);
    painter.setFont(font);
    painter.setPen(QColor(153, 153, 153, 255));
    if (kind == 1) {
        painter.drawText(50, image.height() - 100, content);
        return;
    }
    const QImage picture(content);  // a picture that cannot be read is 0 high
    // Example: an image 1080 high with a 64-high picture gives y = 916. A picture taller than the
    // image less 100 is clamped to the top.
    const int y = std::max(0, image.height() - picture.height() - 100);
    if (!picture.isNull())
        painter.drawImage(50, y, picture);
}

QString screenshotFileName(const QString& directory, const QDateTime& when) {
    // The directory is joined as it is, so a missing trailing separator merges it into the name.
    return directory + QString::fromUtf8("屏幕截图_") +
           when.toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss.zzz")) + QStringLiteral(".png");
}

namespace {

constexpr int kSameMillisecondNames = 1000;

bool encodePng(const QImage& image, QByteArray* bytes) {
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG");
}

}  // namespace

bool saveScreenshot(const QImage& image, const QString& path) {
    QByteArray bytes;
    return encodePng(image, &bytes) && writeWholeNewFile(path, bytes) == 0;
}

int saveNewScreenshot(const QImage& image, const QString& directory, const QDateTime& when, QString* savedAs) {
    QByteArray bytes;
    if (!encodePng(image, &bytes))
        return EINVAL;
    const QString first = screenshotFileName(directory, when);
    const QString stem = first.chopped(4);  // without ".png"
    int error = EEXIST;
    // Only a taken name (EEXIST) moves on to the next suffix; any other error or success ends the
    // loop. After 1000 taken names it returns EEXIST with "_999" in *savedAs.
    for (int n = 0; n < kSameMillisecondNames && error == EEXIST; ++n) {
        *savedAs = n == 0 ? first : stem + QStringLiteral("_") + QString::number(n) + QStringLiteral(".png");
        error = writeWholeNewFile(*savedAs, bytes);
    }
    return error;
}

int saveScreenshotAs(const QImage& image, const QString& path, bool replace) {
    QByteArray bytes;
    if (!encodePng(image, &bytes))
        return EINVAL;
    return replace ? writeWholeFileReplacing(path, bytes) : writeWholeNewFile(path, bytes);
}

}  // namespace tavrisk
