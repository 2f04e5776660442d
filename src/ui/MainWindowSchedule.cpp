// The bar's side of a scheduled recording: asking for the task's screen,
// handing a screen button's start to the scheduler, the cancel question.
#include "ui/MainWindow.h"

#include "session/RecordingSession.h"
#include "session/Scheduler.h"

#include <QLabel>
#include <QPushButton>

namespace tavrisk {

void MainWindow::setUpScheduler() { scheduler = std::make_unique<Scheduler>(*session, *this); }

void MainWindow::promptForScheduledScreen() {
    timelabel->setStyleSheet(QStringLiteral("color:red;font-size:12px;"));
    timelabel->setText(QString::fromUtf8("请选择需定时录制的屏幕"));
    unfoldScreenRow();
}

void MainWindow::armSchedule(std::function<void()> startAction) { scheduler->arm(std::move(startAction)); }

void MainWindow::cancelSchedule() { scheduler->cancelSchedule(); }

bool MainWindow::isScheduleArmed() const { return scheduler && scheduler->isArmed(); }

void MainWindow::askToCancelSchedule() {
    if (confirm(QString::fromUtf8("取消定时任务"), QString::fromUtf8("确定取消定时任务？")))
        cancelSchedule();
}

void MainWindow::setStopButtonToolTip(const QString& toolTip) { stopBtn->setToolTip(toolTip); }

}  // namespace tavrisk
