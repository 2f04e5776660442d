// The main window's side of the global hotkeys: registering the user's five
// combinations at start-up and acting on a press.
#include "ui/MainWindow.h"

#include "base/RunLog.h"
#include "platform/GlobalHotkeys.h"
#include "session/RecordingSession.h"
#include "ui/HotkeyEventFilter.h"
#include "ui/HotkeyRegistry.h"

#include <QTimer>

namespace tavrisk {

namespace {

bool recordingOrPaused(const RecordingSession& session) { return isRunning(session.state()); }

}  // namespace

void MainWindow::setUpHotkeys() {
    hotkeys = std::make_unique<HotkeyRegistry>(openGlobalHotkeys());
    // A combination that is taken stays silent here; the settings dialog
    // reports it when the user confirms the hotkeys.
    hotkeys->registerSlot(HotkeyRegistry::Screenshot, config.keys.hotKey);
    hotkeys->registerSlot(HotkeyRegistry::StopRecording, config.keys.stopKey);
    hotkeys->registerSlot(HotkeyRegistry::RegionRecording, config.keys.regKey);
    hotkeys->registerSlot(HotkeyRegistry::RecordScreen1, config.keys.screen1Key);
    hotkeys->registerSlot(HotkeyRegistry::RecordScreen2, config.keys.screen2Key);
    hotkeyFilter = std::make_unique<HotkeyEventFilter>(*hotkeys, [this](int slot) { return onHotkey(slot); });
    hotkeyFilter->install();
}

void MainWindow::registerEscapeHotkey() { hotkeys->registerEscape(); }

void MainWindow::releaseEscapeHotkey() { hotkeys->release(HotkeyRegistry::EndScroll); }

// A press arrives while the toolkit is still reading the display connection;
// what it starts (a modal question, a full-screen overlay, a recording) runs
// from the event loop instead, so it never nests inside that read.  Each
// action is written to the run log as it is taken.
bool MainWindow::onHotkey(int slot) {
    switch (slot) {
    case HotkeyRegistry::Screenshot:
        QTimer::singleShot(0, this, [this] {
            if (isRegionOverlayOpen())
                return;
            logLine(kInfo, "快捷键: 截图");
            openRegionOverlay(true, false, false);
        });
        return true;
    case HotkeyRegistry::StopRecording:
        QTimer::singleShot(0, this, &MainWindow::askToStopRecording);
        return false;
    case HotkeyRegistry::RegionRecording:
        QTimer::singleShot(0, this, [this] {
            if (isRegionOverlayOpen() || recordingOrPaused(*session))
                return;
            logLine(kInfo, "快捷键: 区域录制");
            openRegionOverlay(false, true, true);
        });
        return true;
    case HotkeyRegistry::RecordScreen1:
    case HotkeyRegistry::RecordScreen2: {
        const unsigned index = slot == HotkeyRegistry::RecordScreen1 ? 0 : 1;
        QTimer::singleShot(0, this, [this, index] { recordScreenByHotkey(index); });
        return true;
    }
    case HotkeyRegistry::EndScroll:
        // Ends the scrolling only; the recording goes on.
        QTimer::singleShot(0, this, [this] {
            logLine(kInfo, "快捷键: 结束滚动");
            endScrollAutomation();
        });
        return true;
    }
    return false;
}

void MainWindow::askToStopRecording() {
    // A second press while the question is open adds no second question.
    if (askingToStop || !recordingOrPaused(*session))
        return;
    logLine(kInfo, "快捷键: 结束录制");
    askingToStop = true;
    const bool yes = confirm(QString::fromUtf8("结束录制"), QString::fromUtf8("确定结束录制？"));
    askingToStop = false;
    // The recording may have ended by itself while the question was open.
    if (yes && recordingOrPaused(*session))
        session->stopRecording();
}

void MainWindow::recordScreenByHotkey(unsigned index) {
    if (recordingOrPaused(*session))
        return;
    logLine(kInfo, "快捷键: 录制屏幕 ", index);
    session->recordScreen(index);
    showNormal();
}

}  // namespace tavrisk
