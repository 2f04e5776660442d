// What a recording driven from the command line shows its user, who is a
// script or a terminal: no window, no tray, no region frame.  What a window
// would show in a box or a tray balloon becomes one line on standard error
// and in the run log; buttons, icons and the time label have nobody to show
// them to.  The screen rectangles come from the screen table, refreshed on
// each call as the window does.
#pragma once

#include "session/SessionView.h"
#include "tools/ScreenTable.h"

#include <functional>

namespace tavrisk {

class CommandLineView final : public SessionView {
public:
    // `quit` ends the run; the session calls it once the recording stopped.
    explicit CommandLineView(std::function<void()> quit);

    void showInformation(const QString& title, const QString& text) override;
    void showTrayMessage(const QString& title, const QString& text) override;
    void setTrayIcon(const QString&) override {}
    void setTrayToolTip(const QString&) override {}
    void setStartButton(const QString&, const QString&) override {}
    void setStartButtonEnabled(bool) override {}
    void setStopButtonEnabled(bool) override {}
    void setStopButtonIcon(const QString&) override {}
    void setStopButtonToolTip(const QString&) override {}
    void setTimeText(const QString&) override {}
    void setTimeToolTip(const QString&) override {}
    void resetTimeLabel(bool) override {}
    void showCompact() override {}
    bool isWindowVisible() const override { return false; }
    bool isRegionFrameVisible() const override { return false; }
    void stopRegionBlinking() override {}
    void resumeRegionBlinking() override {}
    void hideRegionFrame() override {}
    void closeCamera() override {}
    void endScrollAutomation() override {}
    bool screenRectangle(unsigned index, bool withTaskbar, QRect& rect) override;
    QRect allScreensRectangle(bool withTaskbar) override;
    void quitApplication() override;

private:
    std::function<void()> quit;
    ScreenTable screens;
};

}  // namespace tavrisk
