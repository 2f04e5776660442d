// The main window's side of the camera overlay: the floating window made at
// start-up, and the camera-shown flag (the setting useCamera) that a
// recording's stop and the window's own close button clear.
#include "session/RecordingSession.h"
#include "tools/ShowCamera.h"
#include "ui/MainWindow.h"

namespace tavrisk {

void MainWindow::setUpCamera() {
    cameraWindow = std::make_unique<ShowCamera>();
    connect(cameraWindow.get(), &ShowCamera::closeWin, this, [this] { setCameraShown(false); });
    // The overlay is off at every start, whatever the settings file says.
    setCameraShown(false);
}

bool MainWindow::cameraShown() const { return session->settings().useCamera; }

// The session decides at a stop, the settings file keeps the state at exit.
void MainWindow::setCameraShown(bool shown) {
    SessionSettings settings = session->settings();
    settings.useCamera = shown;
    session->setSettings(settings);
    config.useCamera = shown;
}

void MainWindow::closeCamera() {
    if (cameraWindow)
        cameraWindow->closeCamera();
}

}  // namespace tavrisk
