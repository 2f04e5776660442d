// Stand-in until the region overlay joins the window.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::openRegionOverlay(bool screenshotMode, bool allowRecord, bool allowScroll) {
    logLine(kInfo, "区域选择尚不可用, 截图: ", int(screenshotMode), " 录制: ", int(allowRecord), " 滚动: ",
            int(allowScroll));
}

// No overlay is ever open while there is none to open.
bool MainWindow::isRegionOverlayOpen() const { return false; }

}  // namespace tavrisk
