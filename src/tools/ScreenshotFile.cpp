#include "tools/ScreenshotFile.h"

#include "session/WholeFile.h"

#include <QBuffer>
#include <QPainter>

namespace tavrisk {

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
    const int y = std::max(0, image.height() - picture.height() - 100);
    if (!picture.isNull())
        painter.drawImage(50, y, picture);
}

QString screenshotFileName(const QString& directory, const QDateTime& when) {
    return directory + QString::fromUtf8("屏幕截图_") +
           when.toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss.zzz")) + QStringLiteral(".png");
}

bool saveScreenshot(const QImage& image, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return writeWholeNewFile(path, bytes) == 0;
}

}  // namespace tavrisk
