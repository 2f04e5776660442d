// A SessionView that records what the session asked of the window, so the
// whole recording path runs without one.
#pragma once

#include "session/RecordingSession.h"
#include "session/SessionView.h"

#include <QPair>
#include <QRect>
#include <QStringList>
#include <QVector>

namespace tavrisk::test {

// Changes some settings of the session's next start (or of the running one,
// for the checks that read them every tick).
template <class Edit>
void changeSettings(RecordingSession& session, Edit edit) {
    // Copies the session's settings, lets the callable edit the copy, then hands the whole copy
    // back through setSettings, even when the edit changed nothing.
    SessionSettings settings = session.settings();
    edit(settings);
    session.setSettings(settings);
}

// Stands in for the window: each override stores its arguments in a public field, so a test reads
// back the last string the session set, every box and tray message in order, or a count of calls.
class FakeSessionView : public SessionView {
public:
    QVector<QPair<QString, QString>> boxes;
    QVector<QPair<QString, QString>> trayMessages;
    QString trayIcon, trayToolTip, startIcon, startToolTip, stopIcon, stopToolTip, timeText, timeToolTip;
    // As before any recording: start enabled, stop disabled.
    bool stopEnabled = false;
    bool startEnabled = true;
    int compactCalls = 0;
    int quitCalls = 0;
    // One 640x480 screen by default, so index 0 is the only valid screen unless a test adds more.
    QVector<QRect> screens{QRect(0, 0, 640, 480)};
    QRect allScreens;  // when not set, the first screen
    RecordingSession* session = nullptr;

    void showInformation(const QString& t, const QString& x) override { boxes.append({t, x}); }
    void showTrayMessage(const QString& t, const QString& x) override { trayMessages.append({t, x}); }
    void setTrayIcon(const QString& r) override { trayIcon = r; }
    void setTrayToolTip(const QString& t) override { trayToolTip = t; }
    void setStartButton(const QString& i, const QString& t) override { startIcon = i; startToolTip = t; }
    void setStartButtonEnabled(bool e) override { startEnabled = e; }
    void setStopButtonEnabled(bool e) override { stopEnabled = e; }
    void setStopButtonIcon(const QString& i) override { stopIcon = i; }
    void setStopButtonToolTip(const QString& t) override { stopToolTip = t; }
    void setTimeText(const QString& t) override { timeText = t; }
    void setTimeToolTip(const QString& t) override { timeToolTip = t; }
    // Stream mode shows only the time; file mode also shows the size.
    void resetTimeLabel(bool stream) override { timeText = stream ? "00:00:00" : "00:00:00/0MB"; }
    void showCompact() override { ++compactCalls; }
    bool isWindowVisible() const override { return false; }
    bool isRegionFrameVisible() const override { return false; }
    void stopRegionBlinking() override {}
    void resumeRegionBlinking() override {}
    void hideRegionFrame() override {}
    void closeCamera() override {}
    void endScrollAutomation() override {}
    // The bool argument is ignored; index 1 with the default single screen returns false and
    // leaves rect untouched.
    bool screenRectangle(unsigned index, bool, QRect& rect) override {
        if (index >= unsigned(screens.size()))
            return false;
        rect = screens[int(index)];
        return true;
    }
    // A default-constructed allScreens is null, so the first screen is used; with no screens,
    // value(0) yields an empty QRect.
    QRect allScreensRectangle(bool) override { return allScreens.isNull() ? screens.value(0) : allScreens; }
    void quitApplication() override {
        ++quitCalls;
        // With session left null, only the count changes.
        if (session)
            session->joinFinishingThreads();
    }
};

}  // namespace tavrisk::test
