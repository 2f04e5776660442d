// The main window as the recording session's view: its boxes, tray, buttons,
// time label and screen table.
#include "ui/MainWindow.h"

#include "session/CaptureRequest.h"
#include "session/RecordingSession.h"
#include "tools/SelectedRec.h"
#include "ui/FittedLabel.h"
#include "ui/HotkeyRegistry.h"
#include "ui/InformationBox.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace tavrisk {

// The session takes this window as its view. It receives settings built from config after
// useCamera is cleared, and a default file name is made at once.
void MainWindow::setUpSession() {
    session = std::make_unique<RecordingSession>(*this, this);
    // The camera overlay is always closed at start; the file keeps its state
    // at exit.
    config.useCamera = false;
    session->setSettings(sessionSettingsOf(config));
    session->makeDefaultFileName();
}

void MainWindow::showInformation(const QString& title, const QString& text) {
    informationBox->showInformation(title, text);
}

// The message goes through notifyUser. That picks a tray balloon when a notification area is
// there, else a desktop notification, else a log line.
void MainWindow::showTrayMessage(const QString& title, const QString& text) { notifyUser(title, text); }

// An empty resource sets a null icon, which leaves the tray without a visible icon.
// onTrayActivated puts the real icon back.
void MainWindow::setTrayIcon(const QString& resource) {
    tray->setIcon(resource.isEmpty() ? QIcon() : QIcon(resource));
}

void MainWindow::setTrayToolTip(const QString& text) { tray->setToolTip(text); }

void MainWindow::setStartButton(const QString& iconResource, const QString& toolTip) {
    startBtn->setIcon(QIcon(iconResource));
    startBtn->setIconSize(QSize(20, 20));
    startBtn->setToolTip(toolTip);
}

void MainWindow::setStartButtonEnabled(bool enabled) { startBtn->setEnabled(enabled); }
void MainWindow::setStopButtonEnabled(bool enabled) { stopBtn->setEnabled(enabled); }

void MainWindow::setStopButtonIcon(const QString& iconResource) {
    stopBtn->setIcon(QIcon(iconResource));
    stopBtn->setIconSize(QSize(20, 20));
}

void MainWindow::setTimeText(const QString& text) { setFittedText(timelabel, text); }
void MainWindow::setTimeToolTip(const QString& text) { timelabel->setToolTip(text); }

// This restores the style set in buildWidgets. A stream shows only time, "00:00:00"; a file also
// shows size, "00:00:00/0MB".
void MainWindow::resetTimeLabel(bool streamMode) {
    timelabel->setStyleSheet(
        QString::fromUtf8("font-family:\"微软雅黑\";\nfont-size:15px;\ncolor: rgb(30, 25, 32);"));
    timelabel->setText(streamMode ? QStringLiteral("00:00:00") : QStringLiteral("00:00:00/0MB"));
}

// The screen row is folded away and the bar goes back to 320×44. unfoldScreenRow makes it 88 high.
void MainWindow::showCompact() {
    screenwidget->hide();
    setFixedSize(320, 44);
}

bool MainWindow::isWindowVisible() const { return isVisible(); }

// Only this check allows a null selectedRec. The three calls below need createRegionFrame to have
// run.
bool MainWindow::isRegionFrameVisible() const { return selectedRec && selectedRec->isVisible(); }
void MainWindow::stopRegionBlinking() { selectedRec->stopBlinking(); }
void MainWindow::resumeRegionBlinking() { selectedRec->resumeBlinking(); }
void MainWindow::hideRegionFrame() { selectedRec->hide(); }

// Both methods re-read the screens first, so rectangles follow the current layout. screenRectangle
// returns what screenRectAt returns and writes the rectangle into rect.
bool MainWindow::screenRectangle(unsigned index, bool withTaskbar, QRect& rect) {
    refreshScreens(screens);
    return screenRectAt(screens, index, withTaskbar, rect);
}

QRect MainWindow::allScreensRectangle(bool withTaskbar) {
    refreshScreens(screens);
    return recordAllScreensRect(screens, withTaskbar);
}

}  // namespace tavrisk
