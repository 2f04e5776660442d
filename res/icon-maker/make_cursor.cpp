// Draws the region overlay's arrow cursor: 29 x 45, the tip at (15, 23) so
// that the upper half stays empty, a black outline round a colourful fill.
// Run once after changing the drawing and commit the PNG.
//   g++ -std=c++17 -fPIC make_cursor.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_cursor
//   QT_QPA_PLATFORM=offscreen /tmp/make_cursor ..
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QImage image(29, 45, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    const QPointF tip(15.5, 23.5);
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 17));
    arrow.lineTo(tip + QPointF(4, 13));
    arrow.lineTo(tip + QPointF(7, 20));
    arrow.lineTo(tip + QPointF(10, 19));
    arrow.lineTo(tip + QPointF(7, 12));
    arrow.lineTo(tip + QPointF(12, 12));
    arrow.closeSubpath();
    QLinearGradient fill(tip, tip + QPointF(10, 18));
    fill.setColorAt(0.0, QColor(0, 174, 255));
    fill.setColorAt(0.5, QColor(120, 220, 90));
    fill.setColorAt(1.0, QColor(255, 160, 40));
    p.setBrush(fill);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    p.end();
    return image.save(out + "/cursor_arrow.png") ? 0 : 1;
}
