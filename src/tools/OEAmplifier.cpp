#include "tools/OEAmplifier.h"

#include "tools/RegionGeometry.h"
#include "tools/ScreenScale.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavrisk {

OEAmplifier::OEAmplifier(const QPixmap& picture, QWidget* parent)
    : QWidget(parent), picture_(picture.toImage()), zoom_(scaledNotSmaller(122), scaledNotSmaller(90)) {
    setMouseTracking(true);
    setFixedSize(scaledNotSmaller(122), scaledNotSmaller(122));
    textFont_ = fittingFont(font(), width() - 8);
}

// The widest colour text must fit beside the 6-pixel margin: fonts wider
// than the one the sizes were chosen for are made smaller.
QFont OEAmplifier::fittingFont(QFont font, int width) {
    const QString widest = QStringLiteral("RGB:(255,255,255)");
    while (QFontMetrics(font).horizontalAdvance(widest) > width && font.pointSizeF() > 5)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

void OEAmplifier::onPostionChange(int x, int y) {
    cursor_ = QPoint(x, y);
    raise();
    move(magnifierPosition(cursor_, size(), parentWidget()->size()));
    update();
}

void OEAmplifier::onSizeChange(int w, int h) {
    selection_ = QSize(w, h);
    update();
}

QPoint OEAmplifier::pictureCursor() const {
    const double ratio = picture_.devicePixelRatio();
    return QPoint(int(cursor_.x() * ratio), int(cursor_.y() * ratio));
}

void OEAmplifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    // The picture holds device pixels: the block is cut around the device
    // pixel under the cursor, so that the zoom shows the real pixels.
    const QPoint at = pictureCursor();
    if (magnifierHasZoom(at, picture_.size())) {
        QImage block = picture_.copy(magnifierSource(at));
        block.setDevicePixelRatio(1.0);  // enlarged to the zoom area as it stands
        painter.drawImage(QPoint(0, 0), block.scaled(zoom_, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    painter.setPen(QPen(QColor(0, 180, 255, 180), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(zoom_.width() / 2, 0, zoom_.width() / 2, zoom_.height() - 4);
    painter.drawLine(0, zoom_.height() / 2, zoom_.width(), zoom_.height() / 2);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 3, zoom_.height() - 3)));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    paintTexts(painter);
}

void OEAmplifier::paintTexts(QPainter& painter) {
    painter.setFont(textFont_);
    painter.setPen(Qt::white);
    painter.drawText(6, zoom_.height() + 14,
                     QStringLiteral("%1 x %2").arg(selection_.width()).arg(selection_.height()));
    const QPoint at = pictureCursor();
    const QColor colour = picture_.valid(at) ? QColor(picture_.pixel(at)) : QColor(Qt::black);
    painter.drawText(6, zoom_.height() + 27, QStringLiteral("RGB:(%1,%2,%3)")
                                                 .arg(colour.red())
                                                 .arg(colour.green())
                                                 .arg(colour.blue()));
}

}  // namespace tavrisk
