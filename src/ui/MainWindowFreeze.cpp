// Before the desktop is frozen for the region overlay or the window picker,
// the program's own windows leave the screen, so that no tooltip, menu,
// popup, hover preview, recording border or the bar itself ends up in the
// picture the user selects from.  The camera window stays: it is meant to
// be recorded.
#include "ui/MainWindow.h"

#include "platform/DisplaySync.h"
#include "tools/SelectedRec.h"
#include "tools/ShowCamera.h"
#include "ui/CloseApp.h"
#include "ui/ShowScreen.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace tavrisk {
namespace {

// Time for what lay under our windows to be drawn again once they are
// unmapped (other programs repaint what was exposed; a compositor may fade).
constexpr int kSettleMs = 150;

}  // namespace

void MainWindow::afterOwnWindowsLeave(std::function<void()> freeze) {
    if (freezePending)
        return;  // one request is on its way; like a second overlay, this one is dropped
    freezePending = true;
    hideOwnWindows();
    syncWithDisplayServer();
    QTimer::singleShot(kSettleMs, this, [this, freeze = std::move(freeze)] {
        freezePending = false;
        ownWindowsAside = true;
        freeze();
        ownWindowsAside = false;
    });
}

void MainWindow::hideOwnWindows() {
    closePreview();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == this || w == cameraWindow.get())
            continue;
        const Qt::WindowType type = w->windowType();
        // A tooltip fades out on a timer when asked to go: hidden at once instead.
        if (type == Qt::ToolTip || type == Qt::Popup || qobject_cast<QMenu*>(w))
            w->hide();
        else if (qobject_cast<CloseApp*>(w) || qobject_cast<showScreen*>(w))
            w->close();
    }
    barAside = isVisible() && !isMinimized();
    if (barAside)
        hide();
    borderAside = selectedRec && selectedRec->isVisible();
    if (borderAside)
        selectedRec->hide();
}

void MainWindow::comeBackAfterFreeze() {
    if (barAside && !quitting)
        show();
    barAside = false;
    if (borderAside)
        showRegionBorderAfterPicker();  // only while a region is still recorded
    borderAside = false;
}

}  // namespace tavrisk
