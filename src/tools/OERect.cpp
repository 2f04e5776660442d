/*
 * Shows the selection's size on a dark translucent plate. The overlay sends the selection's
 * top-left to onPostionChange, which places and shows the label, and its size to onSizeChange,
 * which only replaces the text.
 */
#include "tools/OERect.h"

#include "tools/RegionGeometry.h"
#include "tools/ScreenScale.h"

#include <QPainter>

namespace tavrisk {

namespace {

// The widest text the label shows: a selection as large as X allows.
const char* const kWidestText = "32767 x 32767";
constexpr int kPadding = 8;

}  // namespace

OERect::OERect(QWidget* parent) : QWidget(parent) {
    // The fixed size is taken once, from the widest text plus padding, so no later text needs a
    // resize.
    const QSize text = fontMetrics().size(0, QString::fromLatin1(kWidestText)) + QSize(kPadding, kPadding);
    setFixedSize(QSize(scaledNotSmaller(75), scaledNotSmaller(25)).expandedTo(text));
    background_ = QPixmap(size());
    background_.fill(QColor(8, 8, 8, 160));
    // Stays hidden until the first position arrives.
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
