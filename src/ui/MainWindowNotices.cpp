// The main window without a notification area, and its notices: where the
// bar goes when it is put away, tray balloons or desktop notifications, and
// the notification of a saved recording with what the user may do with it.
#include "ui/MainWindow.h"

#include "base/RunLog.h"
#include "platform/DesktopNotifications.h"
#include "platform/FileManager.h"
#include "session/RecordingSession.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tavrisk {
namespace {

constexpr int kNoticeMs = 10000;
// How often the notification area is looked for: it may go away (its panel
// ended) or come (a panel started) at any time.
constexpr int kTrayWatchMs = 2000;

}  // namespace

void MainWindow::setUpNotices() {
    notices = new DesktopNotifications(this);
    connect(notices, &DesktopNotifications::failed, this, [](const QString& reason) {
        logLine(kNotice, "桌面通知未送达: ", reason);
    });
    trayHostSeen = trayHostAvailable();
    logLine(kInfo, trayHostSeen ? "通知区域: 有" : "通知区域: 无, 主界面只能最小化, 提示以桌面通知显示");
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, &MainWindow::checkTrayHost);
    watch->start(kTrayWatchMs);
    // The report writer runs on the finishing thread; the notice is raised
    // on the GUI thread, and only for a file that was written whole.
    session->setReportWriter([this, write = session->reportWriter()](RecordingSession& s,
                                                                     const FinishedRecording& done) {
        if (write)
            write(s, done);
        if (QFileInfo(done.lastPath).size() <= 0 || s.unfinishedFiles(done.serial).contains(done.lastPath))
            return;
        {
            std::lock_guard<std::mutex> guard(savedPathsLock);
            savedPaths.append(done.lastPath);
        }
        QMetaObject::invokeMethod(this, "notifyPendingSaved", Qt::QueuedConnection);
    });
}

void MainWindow::notifyPendingSaved() {
    QStringList paths;
    {
        std::lock_guard<std::mutex> guard(savedPathsLock);
        paths.swap(savedPaths);
    }
    for (const QString& path : paths)
        notifySaved(path);
}

bool MainWindow::trayHostAvailable() const {
    return tray && tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::checkTrayHost() {
    const bool available = trayHostAvailable();
    if (available == trayHostSeen || quitting)
        return;
    trayHostSeen = available;
    logLine(kInfo, available ? "通知区域出现" : "通知区域消失");
    if (!available && !isVisible())
        showMinimized();
}

void MainWindow::putAway() {
    if (trayHostAvailable()) {
        hide();
        return;
    }
    logLine(kInfo, "没有通知区域, 主界面最小化");
    showMinimized();
}

void MainWindow::notifyUser(const QString& title, const QString& text) {
    if (trayHostAvailable())
        tray->showMessage(title, text, QSystemTrayIcon::Information, kNoticeMs);
    else if (notices)
        notices->notify(title, text, kNoticeMs);
    else
        logLine(kInfo, "提示: ", title, " ", text);  // raised while the window is being made
}

// Sent whether or not a notification area is there: no tray balloon says
// that a file was saved, and a balloon could not offer what to do with it.
void MainWindow::notifySaved(const QString& path) {
    const QFileInfo file(path);
    const QString body = file.fileName() + '\n' + QDir::toNativeSeparators(file.absolutePath());
    notices->notify(QString::fromUtf8("录制已保存"), body, -1,
                    {{QStringLiteral("open-folder"), QString::fromUtf8("打开文件夹")},
                     {QStringLiteral("copy-path"), QString::fromUtf8("复制路径")}},
                    [this, path = file.absoluteFilePath()](const QString& key) {
                        if (key == QLatin1String("open-folder")) {
                            logLine(kInfo, "通知: 打开文件夹 ", path);
                            showInFileManager(path);
                        } else if (key == QLatin1String("copy-path")) {
                            logLine(kInfo, "通知: 复制路径 ", path);
                            QGuiApplication::clipboard()->setText(path);
                        }
                    });
}

}  // namespace tavrisk
