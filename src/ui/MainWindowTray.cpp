// The main window and its tray: the icon's clicks, the tray menu's commands,
// the "more" popup, the way out of the program and the updater at start-up.
#include "ui/MainWindow.h"
#include "ui/HotkeyRegistry.h"
#include "tools/ChooseSubWin.h"

#include "base/RunLog.h"
#include "platform/FileManager.h"
#include "session/RecordingSession.h"
#include "ui/CloseApp.h"
#include "ui/InformationBox.h"
#include "ui/TrayMenu.h"
#include "app/UpdateCheck.h"

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tavrisk {
namespace {

const char* const kTrayIcon = ":/new/icon/res/icon_tray.png";
const char* const kScheduledTrayIcon = ":/new/icon/res/icon_timertray.png";

}  // namespace

void MainWindow::setUpTrayMenu() {
    trayMenu = new TrayMenu(this);
    trayMenu->setSupportForumUrl(config.supportForumUrl);
    tray->setContextMenu(trayMenu);
    connect(tray, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);
    // Also where the menu opens without a Context activation (a
    // StatusNotifier host shows it by itself).
    connect(trayMenu, &QMenu::aboutToShow, this, &MainWindow::blockBusyTrayEntries);
    connect(trayMenu, &TrayMenu::resetWin, this, &MainWindow::showWindowNormally);
    connect(trayMenu, &TrayMenu::quitApp, this, &MainWindow::requestQuit);
    connect(trayMenu, &TrayMenu::setting, this, &MainWindow::openSettingDialog);
    connect(trayMenu, &TrayMenu::showSaveDir, this, &MainWindow::openSaveDirectory);
    connect(trayMenu, &TrayMenu::xscreen, this, [this] {
        if (!isRegionOverlayOpen())
            openRegionOverlay(true, true, true);
    });
    connect(trayMenu, &TrayMenu::mainWinHideBorder, this, &MainWindow::hideRegionBorderForPicker);
    connect(trayMenu, &TrayMenu::mainWinShowBorder, this, &MainWindow::showRegionBorderAfterPicker);
    connect(trayMenu, &TrayMenu::onlyScrollWin, this,
            [this](WId window, QRect rect) { startWindowScroll(NativeWindow(window), rect); });
    trayMenu->setWindowPicker([this](std::function<void(WId, QRect)> chosen) {
        // The picker freezes the desktop too: the menu just chosen from and
        // the bar leave it first.
        afterOwnWindowsLeave([this, chosen] {
            auto* picker = new ChooseSubWin();  // deletes itself after a pick or Esc
            connect(picker, &ChooseSubWin::onlyScrollWin, this,
                    [chosen](NativeWindow window, QRect rect) { chosen(WId(window), rect); });
            // Given up with Esc: the bar, and the border of a region
            // recording, come back all the same.
            connect(picker, &QObject::destroyed, this, &MainWindow::comeBackAfterFreeze);
            connect(picker, &QObject::destroyed, this, &MainWindow::showRegionBorderAfterPicker);
        });
    });
}

void MainWindow::setUpUpdater() {
    // From the event loop, once the window is up.
    if (config.checkUpdate)
        QTimer::singleShot(0, this, [this] { runUpdateCheck(config.updaterClientSecret, config.checkBeta); });
}

void MainWindow::showWindowNormally() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // Also ends a blink phase that left the tray without an icon.
    const bool scheduled = session->state() == SessionState::Scheduled;
    tray->setIcon(QIcon(QString::fromLatin1(scheduled ? kScheduledTrayIcon : kTrayIcon)));
    if (reason == QSystemTrayIcon::Trigger) {
        if (isVisible())
            hide();
        else
            showWindowNormally();
    } else if (reason == QSystemTrayIcon::Context) {
        blockBusyTrayEntries();
    }
}

void MainWindow::blockBusyTrayEntries() {
    trayMenu->setBlocked(QStringLiteral("scroll"), scrollAutomationRunning());
    trayMenu->setBlocked(QStringLiteral("setting"), isBusy(session->state()));
}

// Automatic scrolling joins the window with scroll recording; until then it
// never runs.
bool MainWindow::scrollAutomationRunning() const { return isScrolling(); }

void MainWindow::requestQuit() {
    const SessionState state = session->state();
    if (!isBusy(state)) {
        quitApplication();
        return;
    }
    showWindowNormally();
    const QString title = QString::fromUtf8("退出程序");
    if (state == SessionState::Scheduled) {
        if (confirm(title, QString::fromUtf8("当前有定时录制任务，继续关闭软件？  ")))
            quitApplication();
        return;
    }
    informationBox->showInformation(title, QString::fromUtf8("关闭软件，请先停止录制...  "));
}

void MainWindow::quitApplication() {
    if (quitting)
        return;
    quitting = true;
    if (isVisible())
        hide();
    tray->hide();
    if (hotkeys)
        hotkeys->releaseAll();
    // Pending reports of past recordings are written before the program ends.
    session->joinFinishingThreads();
    emit readyToExit();
}

void MainWindow::openSaveDirectory() {
    const QString path = session->outputPath();
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (file.isFile())
        showInFileManager(file.absoluteFilePath());
    else
        showFolderInFileManager(file.absolutePath());
}

void MainWindow::openCloseAppPopup() {
    screenwidget->hide();
    setFixedSize(320, 44);
    auto* popup = new CloseApp(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setHideMinimises(!trayHostAvailable());
    popup->settingButton()->setEnabled(!isBusy(session->state()));
    connect(popup, &CloseApp::settingsRequested, this, &MainWindow::openSettingDialog);
    // The monitor the bar is on, which need not be the primary one nor as tall.
    const QRect area = barMonitorArea();
    popup->move(CloseApp::placeFor(pos(), area.isNull() ? 0 : area.bottom() + 1));
    popup->show();
    popup->activateWindow();
}

}  // namespace tavrisk
