#include "tools/ChooseSubWin.h"

#include "platform/DesktopPicture.h"
#include "platform/WindowUnderCursor.h"
#include "tools/ScreenTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>
#include <QScreen>

namespace tavrisk {
namespace {

const QColor kPickBlue(0, 174, 255, 255);
const QColor kVeil(0, 0, 0, 120);
constexpr int kLeastBandHeight = 40;
constexpr int kTextMargin = 6;

// The desktop in device pixels, and the primary screen's available area.
struct DesktopAreas {
    QRect desktop;
    QRect primaryAvailable;
};

DesktopAreas desktopAreas() {
    DesktopAreas areas;
    for (const ScreenGeometry& s : desktopScreens()) {
        areas.desktop = areas.desktop.united(s.geometry);
        if (s.primary)
            areas.primaryAvailable = s.availableGeometry;
    }
    areas.desktop = areas.desktop.united(QRect(0, 0, 1, 1));
    return areas;
}

}  // namespace

QString ChooseSubWin::text() { return QString::fromUtf8("左击鼠标开始滚动,按Esc键取消选择"); }

QFont ChooseSubWin::textFont() {
    QFont font;
    font.setBold(true);
    font.setWeight(QFont::Bold);
    font.setPointSize(20);
    return font;
}

// At the foot of the primary screen's available area; a point size grows
// with the desktop's font resolution, and the band with it.
QRect ChooseSubWin::textBand() const {
    const int height = qMax(kLeastBandHeight, QFontMetrics(textFont()).height() + 2 * kTextMargin);
    return QRect(QPoint(textBand_.left(), textBand_.bottom() + 1 - height), textBand_.bottomRight());
}

ChooseSubWin::ChooseSubWin() : finder_(openWindowFinder()) {
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setWindowFlag(Qt::X11BypassWindowManagerHint);  // it spans every monitor
    const DesktopAreas areas = desktopAreas();
    const QRect desktop(QPoint(0, 0), areas.desktop.bottomRight());
    pixels_ = placeOverDesktop(this, desktop);
    textBand_ = pixels_.toLocal(areas.primaryAvailable);
    desktop_ = QPixmap::fromImage(grabDesktop(desktop));
    desktop_.setDevicePixelRatio(pixels_.ratio);
    show();
    activateWindow();  // Esc must reach it
}

ChooseSubWin::~ChooseSubWin() = default;

void ChooseSubWin::findHoveredWindow() {
    // The picker covers the desktop: it looks through itself.
    const std::optional<WindowHit> hit =
        finder_ ? finder_->find({NativeWindow(winId())}) : std::optional<WindowHit>();
    if (hit) {
        hoveredRect_ = hit->rect;
        hoveredWindow_ = hit->window;
    } else {
        hoveredWindow_ = 0;
    }
}

void ChooseSubWin::mouseMoveEvent(QMouseEvent*) {
    findHoveredWindow();
    update();
}

void ChooseSubWin::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    emit onlyScrollWin(hoveredWindow_, hoveredRect_);
    close();
    deleteLater();
}

void ChooseSubWin::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape)
        return;
    close();
    deleteLater();
}

void ChooseSubWin::paintEvent(QPaintEvent*) {
    painter_.begin(this);
    painter_.drawPixmap(0, 0, desktop_);
    painter_.fillRect(rect(), kVeil);
    painter_.setPen(QPen(kPickBlue, 3, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    // Before the first move nothing is hovered; copying the null rectangle
    // would copy the whole picture.
    if (hoveredRect_.isValid()) {
        QPixmap window = desktop_.copy(hoveredRect_);
        window.setDevicePixelRatio(pixels_.ratio);
        const QRect local = pixels_.toLocal(hoveredRect_);
        painter_.drawPixmap(local.topLeft(), window);
        painter_.drawRect(local);
    }
    painter_.setFont(textFont());
    painter_.drawText(textBand(), Qt::AlignHCenter | Qt::AlignVCenter, text());
    painter_.end();
}

}  // namespace tavrisk
