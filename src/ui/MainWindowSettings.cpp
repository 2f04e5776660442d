// The settings dialog as the main window opens it.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::openSettingDialog() { logLine(kInfo, "打开设置"); }

}  // namespace tavrisk
