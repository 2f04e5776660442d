// The note shown at the bottom of the screen while a window scrolls by
// itself: how it ends and how to end it sooner.  It only shows text and lets
// every click and wheel notch through to the windows below.
#pragma once

#include <QLabel>
#include <QPainter>
#include <QRect>

#include <vector>

namespace tavrisk {

// The band the note sits in, `height` pixels (60 at least) at the bottom of
// the available area of the screen holding `centre`, the primary screen's
// when no other screen holds it.  `availableRects` lists the screens'
// available areas, the primary screen's first.
QRect tipBand(const QPoint& centre, const std::vector<QRect>& availableRects, int height = 60);

class UserTips : public QLabel {
    Q_OBJECT
public:
    // `scrollRect`: the scrolled area, desktop coordinates, inclusive.
    UserTips(int left, int top, int right, int bottom);

    static QString text();
    // Its font, and the height its lines need in it.
    static QFont textFont();
    static int textHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int left_;
    int top_;
    int right_;
    int bottom_;
    QPainter painter_;
};

}  // namespace tavrisk
