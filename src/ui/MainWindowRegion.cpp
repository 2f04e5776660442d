// Stand-in for the region overlay until it joins the window: a request is
// written to the run log and nothing opens.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::openRegionOverlay(bool screenshotMode, bool allowRecord, bool allowScroll) {
    logLine(kInfo, "openRegionOverlay ", int(screenshotMode), " ", int(allowRecord), " ", int(allowScroll));
}

bool MainWindow::isRegionOverlayOpen() const { return false; }

}  // namespace tavrisk
