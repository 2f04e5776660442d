#include "tools/ChooseSubWin.h"

#include "platform/DesktopPicture.h"
#include "platform/WindowUnderCursor.h"

#include <QApplication>
#include <QDesktopWidget>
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

}  // namespace

QString ChooseSubWin::text() { return QString::fromUtf8("左击鼠标开始滚动,按Esc键取消选择"); }

QFont ChooseSubWin::textFont() {
    QFont font;
    font.setBold(true);
    font.setWeight(75);
    font.setPointSize(20);
    return font;
}

// At the foot of the primary screen's available area; a point size grows
// with the desktop's font resolution, and the band with it.
QRect ChooseSubWin::textBand() const {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = qMax(kLeastBandHeight, QFontMetrics(textFont()).height() + 2 * kTextMargin);
    return QRect(QPoint(0, available.height() - height), QPoint(available.width() - 1, available.height() - 1));
}

ChooseSubWin::ChooseSubWin() : finder_(openWindowFinder()) {
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    const QRect desktop = QApplication::desktop()->geometry();
    setGeometry(desktop);
    desktop_ = QPixmap::fromImage(grabDesktop(QRect(QPoint(0, 0), desktop.size())));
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
    painter_.fillRect(desktop_.rect(), kVeil);
    painter_.setPen(QPen(kPickBlue, 3, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    // Before the first move nothing is hovered; copying the null rectangle
    // would copy the whole picture.
    if (hoveredRect_.isValid()) {
        painter_.drawPixmap(hoveredRect_.topLeft(), desktop_.copy(hoveredRect_));
        painter_.drawRect(hoveredRect_);
    }
    painter_.setFont(textFont());
    painter_.drawText(textBand(), Qt::AlignHCenter | Qt::AlignVCenter, text());
    painter_.end();
}

}  // namespace tavrisk
