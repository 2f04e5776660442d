// Stand-in until the tray menu and its popups join the window.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::openCloseAppPopup() { logLine(kInfo, "更多菜单尚不可用"); }

}  // namespace tavrisk
