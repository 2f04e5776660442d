#include "ui/ShowScreen.h"

#include <QLabel>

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
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

QPoint previewPosition(const QPoint& barPosition, int previewHeight, int availableHeight) {
    if (availableHeight < barPosition.y() + previewHeight + kCollapsedHeight)
        return {barPosition.x(), barPosition.y() - previewHeight};
    return {barPosition.x(), barPosition.y() + kExpandedHeight};
}

}  // namespace tavrisk
