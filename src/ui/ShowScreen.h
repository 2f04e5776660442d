// The small picture of a screen that opens while the mouse rests on one of
// the bar's screen buttons.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;

namespace tavrisk {

class showScreen : public QDialog {
    Q_OBJECT
public:
    // Sizes itself and its one label to `size` and shows `picture` scaled
    // into it, keeping its proportions.
    showScreen(QWidget* parent, const QPixmap& picture, const QSize& size);

private:
    QLabel* label = nullptr;
};

// Where a preview of height `previewHeight` goes for a bar at `barPosition`:
// below the unfolded bar, or above the bar when below it would run past the
// primary screen's available height.
QPoint previewPosition(const QPoint& barPosition, int previewHeight, int availableHeight);

// The top-left corner that keeps `window` inside `area`, moving it no more
// than it must; a window larger than the area keeps to its top-left.
QPoint insideArea(const QRect& window, const QRect& area);

}  // namespace tavrisk
