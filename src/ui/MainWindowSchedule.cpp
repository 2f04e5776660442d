// The bar's side of a scheduled recording: asking for the task's screen,
// handing a screen button's start to the scheduler, cancelling.
#include "ui/MainWindow.h"

#include "session/RecordingSession.h"
#include "session/Scheduler.h"

#include <QLabel>
#include <QPushButton>

namespace tavrisk {

void MainWindow::setUpScheduler() { scheduler = std::make_unique<Scheduler>(*session, *this); }

void MainWindow::promptForScreen() {
    timelabel->setStyleSheet(QStringLiteral("color:red;font-size:12px;"));
    timelabel->setText(QString::fromUtf8("请选择需定时录制的屏幕"));
    unfoldScreenRow();
}

bool MainWindow::deferStartToSchedule(const std::function<void()>& start) {
    if (!scheduler->waitsForScreen())
        return false;
    scheduler->arm(start);
    return true;
}

void MainWindow::cancelSchedule() { scheduler->cancelSchedule(); }

bool MainWindow::isScheduleArmed() const { return scheduler && scheduler->isArmed(); }

void MainWindow::setStopButtonToolTip(const QString& toolTip) { stopBtn->setToolTip(toolTip); }

}  // namespace tavrisk
