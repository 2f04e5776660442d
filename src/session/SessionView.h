// Everything a recording session does to the user interface goes through this
// interface: the main window implements it, tests fake it, so the whole
// recording path runs without a visible window.  All calls arrive on the GUI
// thread; the session marshals calls from other threads itself.
#pragma once

#include <QRect>
#include <QString>

namespace tavrisk {

class SessionView {
public:
    virtual ~SessionView() = default;

    // Modal information box with one OK button; returns when it is closed.
    virtual void showInformation(const QString& title, const QString& text) = 0;
    // Tray balloon with the information icon, shown for 10000 ms.
    virtual void showTrayMessage(const QString& title, const QString& text) = 0;
    // An empty resource path stands for the blank icon of the blink.
    virtual void setTrayIcon(const QString& resource) = 0;
    virtual void setTrayToolTip(const QString& text) = 0;

    virtual void setStartButton(const QString& iconResource, const QString& toolTip) = 0;
    virtual void setStartButtonEnabled(bool enabled) = 0;
    virtual void setStopButtonEnabled(bool enabled) = 0;
    virtual void setStopButtonIcon(const QString& iconResource) = 0;
    virtual void setStopButtonToolTip(const QString& toolTip) = 0;

    virtual void setTimeText(const QString& text) = 0;
    virtual void setTimeToolTip(const QString& text) = 0;
    // The label's own style and its zero text for the output mode.
    virtual void resetTimeLabel(bool streamMode) = 0;

    // Folds the screen row away and gives the window its 320 x 44 size.
    virtual void showCompact() = 0;
    virtual bool isWindowVisible() const = 0;

    // The frame around a recorded region.
    virtual bool isRegionFrameVisible() const = 0;
    virtual void stopRegionBlinking() = 0;
    virtual void resumeRegionBlinking() = 0;
    virtual void hideRegionFrame() = 0;

    // Tools a stop ends: the camera overlay and any automatic scrolling.
    virtual void closeCamera() = 0;
    virtual void endScrollAutomation() = 0;

    // The screen table, refreshed on each call.  False when there is no
    // screen `index`.  withTaskbar chooses the full screen over its available area.
    virtual bool screenRectangle(unsigned index, bool withTaskbar, QRect& rect) = 0;
    virtual QRect allScreensRectangle(bool withTaskbar) = 0;

    // Ends the program once the last report is written (command-line runs).
    virtual void quitApplication() = 0;
};

}  // namespace tavrisk
