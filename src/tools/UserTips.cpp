#include "tools/UserTips.h"

#include "tools/ScreenTable.h"
#include "tools/ScreenTableMapping.h"
#include "tools/ScrollEscalation.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>

namespace tavrisk {
namespace {

constexpr int kLeastBandHeight = 60;
const QColor kTipBlue(0, 174, 255, 255);

QRect bottomBand(const QRect& area, int height) {
    return QRect(QPoint(area.left(), area.bottom() - (height - 1)), area.bottomRight());
}

}  // namespace

QRect tipBand(const QPoint& centre, const std::vector<QRect>& availableRects, int height) {
    height = qMax(height, kLeastBandHeight);
    for (std::size_t i = 1; i < availableRects.size(); ++i)
        if (availableRects[i].contains(centre))
            return bottomBand(availableRects[i], height);
    return availableRects.empty() ? QRect() : bottomBand(availableRects.front(), height);
}

QFont UserTips::textFont() {
    QFont font;
    font.setBold(true);
    font.setWeight(QFont::Bold);
    font.setPointSize(18);
    return font;
}

// A point size grows with the desktop's font resolution: the band grows with it.
int UserTips::textHeight() {
    return QFontMetrics(textFont()).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, text()).height();
}

QString UserTips::text() {
    return QString::fromUtf8("窗口正在滚动中，滚动到底部自动停止\n或者按Esc键立即停止滚动");
}

UserTips::UserTips(int left, int top, int right, int bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom) {
    // The note never takes the keyboard from the window being scrolled (typed
    // keys go to the focused window) nor the mouse (the wheel acts on the
    // window under the cursor).
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    // Only the band: without a compositing manager a translucent window shows
    // black where it is transparent, and a whole-desktop one would hide the
    // very window whose picture is watched.
    std::vector<QRect> areas;
    for (const ScreenGeometry& screen : applicationScreens())
        areas.insert(screen.primary ? areas.begin() : areas.end(), screen.availableGeometry);
    // The area is in device pixels; the note is a window, placed in the
    // toolkit's coordinates.
    const QPoint centre = DesktopMapping::ofApplication().toLogical(
        scrollCentre(QRect(QPoint(left_, top_), QPoint(right_, bottom_))));
    setGeometry(tipBand(centre, areas, textHeight()));
    show();
}

void UserTips::paintEvent(QPaintEvent*) {
    painter_.begin(this);
    painter_.setPen(QPen(kTipBlue, 3));
    painter_.setFont(textFont());
    painter_.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, text());
    painter_.end();
}

}  // namespace tavrisk
