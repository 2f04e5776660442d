#include "tools/OERect.h"

#include "tools/RegionGeometry.h"
#include "tools/ScreenScale.h"

#include <QPainter>

namespace tavrisk {

OERect::OERect(QWidget* parent) : QWidget(parent) {
    setFixedSize(scaledNotSmaller(75), scaledNotSmaller(25));
    background_ = QPixmap(size());
    background_.fill(QColor(8, 8, 8, 160));
    hide();
}

void OERect::onPostionChange(int x, int y) {
    const LabelPlacement placement = sizeLabelPosition(QPoint(x, y), height());
    if (placement.raise)
        raise();
    move(placement.topLeft);
    show();
}

void OERect::onSizeChange(int w, int h) {
    text_ = QStringLiteral("%1 x %2").arg(w).arg(h);
    update();
}

void OERect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), background_);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace tavrisk
