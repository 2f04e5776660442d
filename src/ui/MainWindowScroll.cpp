// Scroll recording is not part of this build yet: the overlay's scroll
// button only leaves a line in the run log, and no scroll is ever running.
#include "ui/MainWindow.h"

#include "app/RunLog.h"

namespace tavrisk {

void MainWindow::startRegionScrollRecording(const QRect& region) {
    logLine(kInfo, "滚动录制尚不可用: ", region.x(), ",", region.y(), " ", region.width(), "x",
            region.height());
}

bool MainWindow::isScrolling() const { return false; }

}  // namespace tavrisk
