// The main window's automatic scrolling: a region scroll recording from the
// region overlay, a window scroll from the tray's window picker, and their
// ends (Esc, the bottom of the window, the end of the recording).
#include "ui/MainWindow.h"

#include "base/RunLog.h"
#include "session/RecordingSession.h"
#include "tools/ScrollAutomation.h"

namespace tavrisk {

ScrollAutomation& MainWindow::scrollAutomation() {
    if (!scroller) {
        scroller = std::make_unique<ScrollAutomation>(openScrollInput());
        connect(scroller.get(), &ScrollAutomation::bottomReached, this, [this] { stopScrolling(true); });
    }
    return *scroller;
}

bool MainWindow::isScrolling() const { return scroller && scroller->isRunning(); }

void MainWindow::startRegionScrollRecording(const QRect& selection, NativeWindow target) {
    recordSelectedRegion(selection);  // frames the region and records it
    // A recording that could not start has told the user why; scrolling a
    // window nobody records would only confuse.
    if (!isRunning(session->state()))
        return;
    startScrolling(selection, target);
}

void MainWindow::startWindowScroll(NativeWindow handle, const QRect& rect) {
    // A click in the picker before the mouse moved picks nothing: scrolling
    // then would type Page Down into whatever has the focus.
    if (!handle || !rect.isValid()) {
        logLine(kInfo, "未选择滚动窗口");
        return;
    }
    startScrolling(rect, handle);
}

void MainWindow::startScrolling(const QRect& rect, NativeWindow target) {
    if (isScrolling())
        return;
    scrollAutomation().start(rect, target);
    registerEscapeHotkey();
}

void MainWindow::stopScrolling(bool stopRecordingToo) {
    if (stopRecordingToo && session->state() == SessionState::Recording)
        session->stopRecording();  // ends the scrolling too
    endScrollAutomation();
}

void MainWindow::endScrollAutomation() {
    if (scroller)
        scroller->stop();
    releaseEscapeHotkey();
}

}  // namespace tavrisk
