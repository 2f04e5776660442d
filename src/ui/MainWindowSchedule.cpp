// Stand-in until scheduled recording joins the window: nothing is ever
// armed, so there is nothing to cancel or to hand a start to.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::cancelSchedule() { logLine(kInfo, "定时任务尚不可用"); }

bool MainWindow::deferStartToSchedule(const std::function<void()>&) { return false; }

}  // namespace tavrisk
