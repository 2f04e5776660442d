/*
 * Builds the frameless preview dialog for a screen and works out where such a window goes:
 * previewPosition picks a spot next to the bar, and insideArea clamps a window's rectangle into an
 * area.
 */
#include "ui/ShowScreen.h"

#include <QLabel>

#include <algorithm>

namespace tavrisk {
namespace {
constexpr int kCollapsedHeight = 44;
constexpr int kExpandedHeight = 88;
}  // namespace

showScreen::showScreen(QWidget* parent, const QPixmap& picture, const QSize& size) : QDialog(parent) {
    setObjectName(QStringLiteral("showScreen"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(size);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(0, 0, size.width(), size.height());
    label->setPixmap(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A stay-on-top tool window shown without activation, so the preview never takes focus from
    // the window the user is working in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QPoint previewPosition(const QPoint& barPosition, int previewHeight, int availableHeight) {
    // With the bar at y 700, a 300-high preview and 1000 available: 700 + 300 + 44 > 1000, so it
    // goes above, at y 400.
    if (availableHeight < barPosition.y() + previewHeight + kCollapsedHeight)
        return {barPosition.x(), barPosition.y() - previewHeight};
    return {barPosition.x(), barPosition.y() + kExpandedHeight};
}

QPoint insideArea(const QRect& window, const QRect& area) {
    // Area right 1919, window x 1800 and width 300: min(1800, 1620) keeps x at 1620; a wider
    // window gets a negative bound and lands on area.left().
    const int x = std::max(area.left(), std::min(window.x(), area.right() + 1 - window.width()));
    const int y = std::max(area.top(), std::min(window.y(), area.bottom() + 1 - window.height()));
    return {x, y};
}

}  // namespace tavrisk
