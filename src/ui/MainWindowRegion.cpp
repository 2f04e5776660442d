// The main window's side of the region tools: opening the region overlay in
// its three configurations, the recording border made once at start-up, and
// the region recording the overlay hands back.
#include "ui/MainWindow.h"

#include "base/RunLog.h"
#include "session/RecordingSession.h"
#include "tools/AreaWindow.h"
#include "tools/SelectedRec.h"

namespace tavrisk {
namespace {

// Appends '/' only when it is absent: "C:/rec" becomes "C:/rec/", while "C:/rec/" is returned
// unchanged.
QString withSlash(const QString& directory) {
    return directory.endsWith('/') ? directory : directory + '/';
}

}  // namespace

// The border is sized from the desktop width and height held in screens when this runs. Later
// region recordings reuse this one border through showAround, show, hide and the blinking calls.
void MainWindow::createRegionFrame() {
    selectedRec = std::make_unique<SelectedRec>(QSize(screens.desktopWidth, screens.desktopHeight));
}

// A request made while an overlay is already up is dropped. If the window's own windows are still
// on screen, the same request is replayed through afterOwnWindowsLeave once they have left, so
// they are out of the way before the overlay opens.
void MainWindow::openRegionOverlay(bool screenshotMode, bool allowRecord, bool allowScroll) {
    if (regionOverlayOpen)
        return;
    if (!ownWindowsAreAside()) {
        afterOwnWindowsLeave([=] { openRegionOverlay(screenshotMode, allowRecord, allowScroll); });
        return;
    }
    // While the session is busy, the overlay may not start another recording, and a running scroll
    // blocks a second scroll. The screenshot mode is passed on unchanged either way.
    if (isBusy(session->state()))
        allowRecord = allowScroll = false;
    if (isScrolling())
        allowScroll = false;
    // Screens are read again here, so the overlay's areas follow the current monitor layout and
    // not the last table built.
    refreshScreens(screens);

    AreaWindowInputs inputs;
    inputs.screens = screenAreas(screens);
    inputs.tools.saveDirectory = withSlash(session->settings().outDir);
    inputs.tools.waterMarkKind = int(config.waterMarkType);
    if (config.picUseWater)
        inputs.tools.waterMarkContent =
            config.waterMarkType == WaterMarkType::Text ? config.textWaterMark : config.picWaterMark;
    inputs.tools.screenshotMode = screenshotMode;
    inputs.tools.allowRecord = allowRecord;
    inputs.tools.allowScroll = allowScroll;

    // With WA_DeleteOnClose, Qt frees the overlay when it closes. toClose then clears
    // regionOverlayOpen so the next request is accepted, and calls comeBackAfterFreeze.
    auto* overlay = new AreaWindow(inputs);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    connect(overlay, &AreaWindow::toClose, this, [this] {
        regionOverlayOpen = false;
        comeBackAfterFreeze();
    });
    connect(overlay, &AreaWindow::signalRectRecord, this, &MainWindow::recordSelectedRegion);
    // The detected window is read from the overlay when the signal arrives. It is kept in
    // regionOverlayWindow before the scroll recording starts with it.
    connect(overlay, &AreaWindow::signalScrollRecord, this, [this, overlay](const QRect& region) {
        regionOverlayWindow = overlay->lastDetectedWindow();
        startRegionScrollRecording(region, regionOverlayWindow);
    });
    regionOverlayOpen = true;
    overlay->show();
}

// The region flag is set and the border is shown around the region before recordRegion is called.
// If the session is not running afterwards, both are undone.
void MainWindow::recordSelectedRegion(const QRect& region) {
    session->setRegionRecording(true);
    selectedRec->showAround(region);
    session->recordRegion(region);
    // A start that failed has told why; no frame stays around nothing.
    if (!isRunning(session->state())) {
        session->setRegionRecording(false);
        selectedRec->stopBlinking();
        selectedRec->hide();
    }
}

// This is paired with showRegionBorderAfterPicker, which the tray connects around the window
// picker.
void MainWindow::hideRegionBorderForPicker() {
    if (selectedRec->isVisible())
        selectedRec->hide();
}

// The border comes back only while a region recording is on. A picker used without one leaves the
// border hidden.
void MainWindow::showRegionBorderAfterPicker() {
    if (session->regionRecording() && !selectedRec->isVisible())
        selectedRec->show();
}

}  // namespace tavrisk
