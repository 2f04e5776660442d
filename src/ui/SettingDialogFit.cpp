// How large the settings dialog may be: no larger than the available area
// of the monitor it opens on, less the frame the window manager adds, so
// that its buttons stay on that monitor while its pages scroll.
#include "ui/SettingDialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace tavrisk {

// The dialog opens centred on its parent, moved into the available area of
// the parent's monitor (the pointer's without a parent); there it must fit
// whole, with the frame the window manager adds around it.
QSize SettingDialog::fittedSize(const QSize& wanted) const {
    const QRect room = roomOnMonitor();
    if (room.isEmpty())
        return wanted;
    QSize size = wanted;
    // Pages cut short scroll, and their bar takes its width beside them.
    if (size.height() > room.height())
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return size.boundedTo(room.size());
}

// The monitor the parent is on, found by where it is.
QScreen* SettingDialog::monitor() const {
    QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = QGuiApplication::screenAt(parent ? parent->frameGeometry().center() : QCursor::pos());
    if (!screen && parent)
        screen = parent->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The frame is known only once the window has been shown; before that a
// title bar of the style's height is assumed.
QMargins SettingDialog::frameAround() const {
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight), border, border);
    }
    return frame;
}

// The area the dialog itself (without its frame) may take.
QRect SettingDialog::roomOnMonitor() const {
    const QScreen* screen = monitor();
    return screen ? screen->availableGeometry().marginsRemoved(frameAround()) : QRect();
}

}  // namespace tavrisk
