// Draws the program's icons.  Run once after changing a drawing and commit the
// PNGs; the build only compiles the PNGs in.
//   g++ -std=c++17 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons ..
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, const QColor&)>;

// The normal colour paints each icon's resting image; kHover paints the image for the mouse-over
// state.
const QColor kNormal(70, 70, 78);
const QColor kHover(32, 129, 226);
// record fills its centre with this red whatever colour it is given.
const QColor kAccent(222, 56, 48);

// Starting fully transparent keeps every unpainted pixel transparent in the saved PNG.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Every glyph is drawn on a 40 x 40 grid.
void save(const QString& directory, const QString& name, const Drawing& draw, const QColor& color,
          int size = 40) {
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 40 lets each drawing use the 40-unit grid at any output size; size 64
    // gives a factor of 1.6, so grid point 20 lands on pixel 32. The result of save is not
    // checked.
    painter.scale(size / 40.0, size / 40.0);
    draw(painter, color);
    painter.end();
    image.save(directory + "/" + name);
}

// Round caps and joins with no brush make outline glyphs; the default width is 3 grid units before
// scaling.
void pen(QPainter& p, const QColor& c, qreal width = 3.0) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Removing the pen keeps filled shapes exactly their geometric size, with no stroke widening them.
void fill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

void start(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawPolygon(QPolygonF({{12, 7}, {33, 20}, {12, 33}}));
}

void pause(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRoundedRect(QRectF(9, 7, 8, 26), 2, 2);
    p.drawRoundedRect(QRectF(23, 7, 8, 26), 2, 2);
}

void stop(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRoundedRect(QRectF(8, 8, 24, 24), 3, 3);
}

void camera(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawRoundedRect(QRectF(5, 12, 30, 21), 3, 3);
    p.drawRect(QRectF(14, 7, 12, 5));
    p.drawEllipse(QPointF(20, 22), 6, 6);
}

void more(QPainter& p, const QColor& c) {
    fill(p, c);
    // Three dots of radius 3.5 sit at x = 9, 20 and 31, 11 units apart and centred on 20.
    for (int x : {9, 20, 31})
        p.drawEllipse(QPointF(x, 20), 3.5, 3.5);
}

void gear(QPainter& p, const QColor& c) {
    pen(p, c, 4);
    p.drawEllipse(QPointF(20, 20), 10, 10);
    // Each of the eight teeth is one line from radius 11 to 16, drawn in a frame moved to the
    // centre and turned 45° per tooth. save and restore undo that frame after each tooth.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(20, 20);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, 11), QPointF(0, 16));
        p.restore();
    }
    p.drawEllipse(QPointF(20, 20), 3, 3);
}

void record(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawEllipse(QPointF(20, 20), 15, 15);
    // After the ring, record switches to a fill, so its inner dot ignores c and always uses
    // kAccent.
    fill(p, kAccent);
    p.drawEllipse(QPointF(20, 20), 8, 8);
}

void check(QPainter& p, const QColor& c) {
    pen(p, c, 4);
    p.drawPolyline(QPolygonF({{8, 21}, {17, 30}, {33, 11}}));
}

void cross(QPainter& p, const QColor& c) {
    pen(p, c, 4);
    p.drawLine(QPointF(10, 10), QPointF(30, 30));
    p.drawLine(QPointF(30, 10), QPointF(10, 30));
}

void disk(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawRoundedRect(QRectF(7, 7, 26, 26), 3, 3);
    p.drawRect(QRectF(13, 7, 14, 9));
    p.drawRect(QRectF(12, 22, 16, 11));
}

void folder(QPainter& p, const QColor& c) {
    pen(p, c);
    QPainterPath path;
    path.moveTo(5, 32);
    path.lineTo(5, 9);
    path.lineTo(15, 9);
    path.lineTo(18, 13);
    path.lineTo(35, 13);
    path.lineTo(35, 32);
    path.closeSubpath();
    p.drawPath(path);
}

void scroll(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawRoundedRect(QRectF(9, 5, 22, 30), 3, 3);
    p.drawPolyline(QPolygonF({{15, 17}, {20, 23}, {25, 17}}));
    p.drawLine(QPointF(20, 10), QPointF(20, 23));
}

void exitDoor(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawPolyline(QPolygonF({{22, 8}, {8, 8}, {8, 32}, {22, 32}}));
    p.drawLine(QPointF(16, 20), QPointF(34, 20));
    p.drawPolyline(QPolygonF({{28, 14}, {34, 20}, {28, 26}}));
}

void help(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawEllipse(QPointF(20, 20), 15, 15);
    QPainterPath hook;
    hook.moveTo(14, 16);
    hook.cubicTo(14, 8, 27, 8, 26, 16);
    hook.cubicTo(26, 20, 20, 20, 20, 25);
    p.drawPath(hook);
    fill(p, c);
    p.drawEllipse(QPointF(20, 30), 2, 2);
}

void speech(QPainter& p, const QColor& c) {
    pen(p, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(5, 7, 30, 20), 4, 4);
    path.moveTo(12, 27);
    path.lineTo(10, 34);
    path.lineTo(19, 27);
    p.drawPath(path);
}

void house(QPainter& p, const QColor& c) {
    pen(p, c);
    p.drawPolyline(QPolygonF({{5, 20}, {20, 6}, {35, 20}}));
    p.drawPolyline(QPolygonF({{10, 16}, {10, 33}, {30, 33}, {30, 16}}));
}

// The clock reuses record's ring and red dot and draws white hands over the dot.
void clockFace(QPainter& p, const QColor& c) {
    record(p, c);
    pen(p, Qt::white, 2.5);
    p.drawPolyline(QPolygonF({{20, 14}, {20, 20}, {25, 23}}));
}

void qrSquare(QPainter& p, const QColor& c) {
    fill(p, c);
    // Each of the three 12 x 12 corner squares gets a white 6 x 6 centre; the brush returns to c
    // after each one for the next square.
    for (QPointF corner : {QPointF(4, 4), QPointF(24, 4), QPointF(4, 24)}) {
        p.drawRect(QRectF(corner, QSizeF(12, 12)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(corner + QPointF(3, 3), QSizeF(6, 6)));
        p.setBrush(c);
    }
    // The five 3 x 3 modules step 4 across and 6 down: i = 0..2 sit at y 24, and i = 3 and 4 sit
    // at y 30 with x 24 and 28.
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(24 + (i % 3) * 4, 24 + (i / 3) * 6, 3, 3));
}

void splash(const QString& directory) {
    QImage image = blank(480, 270);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 270);
    sky.setColorAt(0, QColor(36, 52, 84));
    sky.setColorAt(1, QColor(18, 24, 40));
    p.fillRect(image.rect(), sky);
    // Translating by (60, 95) and scaling by 2 puts record's 40-unit grid on pixels 60 to 140 and
    // 95 to 175, left of the text box, which starts at x 160.
    p.translate(60, 95);
    p.scale(2, 2);
    record(p, Qt::white);
    // Resetting the transform makes the text rectangle use image pixels, not the scaled grid.
    p.resetTransform();
    p.setPen(Qt::white);
    QFont font("Sans", 32, QFont::Bold);
    p.setFont(font);
    p.drawText(QRectF(160, 95, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, "Tavrisk");
    p.end();
    image.save(directory + "/splashscreen.png");
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
    // Each Pair names the normal and the hover file for one drawing.
    struct Pair { const char* normal; const char* hover; Drawing draw; };
    const Pair pairs[] = {
        {"icon_start.png", "icon_startmousein.png", start},
        {"icon_zanting.png", "icon_zantingmousein.png", pause},
        {"icon_stop.png", "icon_stopmousein.png", stop},
        {"icon_shoot.png", "icon_shootmousein.png", camera},
        {"icon_more.png", "icon_moretmousein.png", more},
        {"icon_setting.png", "icon_settingmousein.png", gear},
        {"icon_luping.png", "icon_lupingIN.png", record},
        {"icon_done.png", "icon_doneIN.png", check},
        {"icon_cancel.png", "icon_cancelIN.png", cross},
        {"icon_save.png", "icon_saveIN.png", disk},
        {"icon_saveto.png", "icon_savetoIN.png", folder},
        {"icon_scrollRecord.png", "icon_scrollRecordIN.png", scroll},
    };
    // Each drawing is saved twice at the default 40 px, once in the normal and once in the hover
    // colour.
    for (const Pair& pair : pairs) {
        save(out, pair.normal, pair.draw, kNormal);
        save(out, pair.hover, pair.draw, kHover);
    }
    // These images come in a single colour at their own sizes: 64 px for the application and tray
    // icons, 32 px for the tray menu icons.
    save(out, "icon_icon.png", record, kNormal, 64);
    save(out, "icon_tray.png", record, kNormal, 64);
    save(out, "icon_timertray.png", clockFace, kNormal, 64);
    save(out, "tray_exit.png", exitDoor, kNormal, 32);
    save(out, "tray_feedback.png", speech, kNormal, 32);
    save(out, "tray_help.png", help, kNormal, 32);
    save(out, "tray_mainpage.png", house, kNormal, 32);
    save(out, "tray_scroll.png", scroll, kNormal, 32);
    save(out, "tray_shoot.png", camera, kNormal, 32);
    // At 160 px the grid scale is 4, so each 3-unit module becomes 12 pixels.
    save(out, "vx.png", qrSquare, kNormal, 160);
    splash(out);
    // The application icon of the desktop's menus, at the theme's usual sizes.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // arg(size) fills both %2 placeholders, so size 48 gives "<out>/hicolor/48x48"; mkpath
        // creates any folders that are missing.
        const QString folder = QStringLiteral("%1/hicolor/%2x%2").arg(out).arg(size);
        QDir().mkpath(folder);
        save(folder, "tavrisk.png", record, kNormal, size);
    }
    return 0;
}
