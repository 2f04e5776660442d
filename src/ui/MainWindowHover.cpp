// What the bar's buttons do under the mouse: the row's texts turn red, the
// icon buttons show their lit icons, and the screen buttons open a small
// picture of the screen they would record.
#include "ui/MainWindow.h"

#include "platform/DesktopPicture.h"
#include "platform/ScreenCast.h"
#include "session/RecordingSession.h"
#include "ui/ShowScreen.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>

namespace tavrisk {
namespace {

const char* const kRowHover = "color:red;font-size:12px;";
const char* const kRowNormal = "color:black;font-size:12px;";

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled())
        return false;
    return hover(button, type == QEvent::Enter);
}

bool MainWindow::hover(QPushButton* button, bool entering) {
    if (button == startBtn || button == stopBtn || button == shootBtn || button == moreBtn) {
        setNormalIcon(button, entering);
        return true;
    }
    if (button != screen1Btn && button != screen2Btn && button != allScreenBtn && button != selScreenBtn &&
        button != resetScreenBtn)
        return false;
    button->setStyleSheet(QString::fromUtf8(entering ? kRowHover : kRowNormal));
    if (button == selScreenBtn || button == resetScreenBtn)
        return true;
    if (entering)
        openPreview(button);
    else
        closePreview();
    return true;
}

void MainWindow::setNormalIcon(QPushButton* button, bool mouseOver) {
    struct Pictures {
        const char* normal;
        const char* lit;
    };
    Pictures pictures{"icon_more", "icon_moretmousein"};
    if (button == startBtn && session->state() == SessionState::Recording)
        pictures = {"icon_zanting", "icon_zantingmousein"};
    else if (button == startBtn)
        pictures = {"icon_start", "icon_startmousein"};
    else if (button == stopBtn)
        pictures = {"icon_stop", "icon_stopmousein"};
    else if (button == shootBtn)
        pictures = {"icon_shoot", "icon_shootmousein"};
    button->setIcon(QIcon(QStringLiteral(":new/icon/res/%1.png").arg(mouseOver ? pictures.lit : pictures.normal)));
    button->setIconSize(QSize(20, 20));
}

void MainWindow::openPreview(QPushButton* button) {
    refreshScreenTable();
    const bool withTaskbar = session->settings().showTask;
    const std::map<int, QRect>& rects = withTaskbar ? screens.screenRects : screens.availableRects;
    QRect grabbed;
    int placementHeight = 0;
    if (button == allScreenBtn) {
        const QRect available = screens.primaryAvailableRect;
        if (!withTaskbar && screens.taskbarEdge == kTaskbarTop)
            grabbed = QRect(0, available.top(), screens.desktopWidth, screens.desktopHeight - available.top());
        else if (!withTaskbar && screens.taskbarEdge == kTaskbarBottom && screens.sameSizeScreens)
            grabbed = QRect(0, 0, screens.desktopWidth, available.height());
        else
            grabbed = QRect(0, 0, screens.desktopWidth, screens.desktopHeight);
        placementHeight = screens.desktopHeight / 4;
    } else {
        const auto found = rects.find(button == screen1Btn ? 0 : 1);
        if (found == rects.end())
            return;
        grabbed = found->second;
        placementHeight = grabbed.height() / 4;
    }
    // A grab in a Wayland session sees none of the other programs' windows,
    // and a screen cast per hover would open a portal session each time.
    if (screenBackend() == ScreenBackend::ScreenCastPortal)
        return;
    closePreview();
    // The table and the grab are in device pixels; the preview is a window,
    // sized and placed in the toolkit's coordinates.
    const QPixmap picture = QPixmap::fromImage(grabDesktop(grabbed));
    const double ratio = devicePixelRatioF();
    const QSize size(int(grabbed.width() / 4 / ratio), int(grabbed.height() / 4 / ratio));
    preview = new showScreen(nullptr, picture, size);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The bar's own monitor from the screen table: the toolkit may not know it.
    const QRect area = barMonitorArea();
    const int availableBottom = !area.isNull() ? area.bottom() + 1 : int(placementHeight * 4 / ratio);
    preview->move(previewPosition(pos(), int(placementHeight / ratio), availableBottom));
    preview->show();
}

void MainWindow::closePreview() {
    if (preview)
        preview->close();
}

}  // namespace tavrisk
