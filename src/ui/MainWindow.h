// The program's always-on-top bar.  It owns, for the life of the process, the
// settings in force, the widgets, the tray and the recording session.
#pragma once

#include "app/RecordConfig.h"
#include "platform/ScrollInput.h"
#include "platform/WindowUnderCursor.h"
#include "session/SessionView.h"
#include "tools/ScreenTable.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <QStringList>
#include <QSystemTrayIcon>
#include <memory>
#include <mutex>

class QLabel;
class QPushButton;

namespace tavrisk {

class BackgroundDeviceCheck;
class DesktopNotifications;
class HotkeyEventFilter;
class HotkeyRegistry;
class InformationBox;
class RecordingSession;
class Scheduler;
class ScrollAutomation;
class SelectedRec;
class showScreen;
class ShowCamera;
class TrayMenu;
class SettingDialog;
struct SettingValues;

class MainWindow : public QMainWindow, public SessionView {
    Q_OBJECT
public:
    // `config` comes from loadConfig.
    explicit MainWindow(RecordConfig config, QWidget* parent = nullptr);
    ~MainWindow() override;

    // quitApplication has run (possibly before the event loop was entered).
    bool hasQuit() const { return quitting; }
    const RecordConfig& settings() const { return config; }

    // Resets an out-of-range frame rate, quality or split limit and tells the
    // user so.
    void checkRecordRanges();
    // Writes the settings in force to SRConfig.json.
    void saveConfig();
    // The settings as the window holds them now: what the session corrected
    // or the user changed, and the folder of the current output file.
    RecordConfig currentSettings() const;

    // Disarms the scheduled recording and gives the bar back its idle state.
    void cancelSchedule();
    // A start chosen on the screen row while the settings armed a scheduled
    // start that waits for that choice: the schedule takes it over (running
    // it now when its time has passed).  False when no schedule waits.
    bool deferStartToSchedule(const std::function<void()>& start);

    void setInformationBox(std::unique_ptr<InformationBox> box);

    RecordingSession& recordingSession() { return *session; }

    // The floating camera window, made once at start-up; the settings
    // dialog opens and closes it.
    ShowCamera& cameraPreview() { return *cameraWindow; }
    // The camera overlay is on (the setting useCamera): a recording's stop
    // closes it.
    bool cameraShown() const;
    void setCameraShown(bool shown);

    // What the recording session asks of the window.
    void showInformation(const QString& title, const QString& text) override;
    void showTrayMessage(const QString& title, const QString& text) override;
    void setTrayIcon(const QString& resource) override;
    void setTrayToolTip(const QString& text) override;
    void setStartButton(const QString& iconResource, const QString& toolTip) override;
    void setStartButtonEnabled(bool enabled) override;
    void setStopButtonEnabled(bool enabled) override;
    void setStopButtonIcon(const QString& iconResource) override;
    void setStopButtonToolTip(const QString& toolTip) override;
    void setTimeText(const QString& text) override;
    void setTimeToolTip(const QString& text) override;
    void resetTimeLabel(bool streamMode) override;
    void showCompact() override;
    bool isWindowVisible() const override;
    bool isRegionFrameVisible() const override;
    void stopRegionBlinking() override;
    void resumeRegionBlinking() override;
    void hideRegionFrame() override;
    void closeCamera() override;
    void endScrollAutomation() override;
    bool screenRectangle(unsigned index, bool withTaskbar, QRect& rect) override;
    QRect allScreensRectangle(bool withTaskbar) override;
    void quitApplication() override;

    // A scheduled task waits for its begin time (MainWindowSchedule.cpp).
    bool isScheduleArmed() const;
    Scheduler& recordingScheduler() { return *scheduler; }

    // A termination signal: end the program as its own quit does, finishing a
    // running recording and its report first.
    void onTerminationSignal(int signalNumber);

    // The tray and the way out.
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    // The user's quit: refused while recording, asked while a schedule is armed.
    void requestQuit();
    void openSaveDirectory();
    // The "more" button's popup, below the bar or above it at the screen's foot.
    void openCloseAppPopup();
    // Restored, shown and raised.
    void showWindowNormally();
    // Out of the way as the desktop allows: hidden while a notification area
    // holds the tray icon that brings it back, else minimised (a hidden bar
    // could never be found again).
    void putAway();
    // A desktop with a notification area showing our tray icon.
    bool trayHostAvailable() const;
    // A notice for the user: a tray balloon, or a desktop notification where
    // there is no notification area.
    void notifyUser(const QString& title, const QString& text);
    // A recording's last file is written: a desktop notification that names
    // it and offers to show its folder or copy its path.
    void notifySaved(const QString& path);
    DesktopNotifications& desktopNotifications() { return *notices; }
    QSystemTrayIcon* trayIcon() const { return tray; }
    TrayMenu* trayContextMenu() const { return trayMenu; }
    // The settings dialog, modal; what the user confirms becomes the
    // settings of the next recording.  Ignored while a dialog is open.
    void openSettingDialog();
    // Settings confirmed with a scheduled start: the screen row asks which
    // screen the schedule records.
    void promptForScreen();
    // Automatic scrolling (MainWindowScroll.cpp).  A selected region is
    // recorded while `target` (the window found under the cursor in the
    // region overlay) scrolls; a picked window scrolls without a recording.
    void startRegionScrollRecording(const QRect& selection, NativeWindow target);
    void startWindowScroll(NativeWindow handle, const QRect& rect);
    // Esc: stopRecordingToo false; the bottom: true (a running, unpaused
    // recording ends with the scrolling).
    void stopScrolling(bool stopRecordingToo);
    bool isScrolling() const;
    ScrollAutomation& scrollAutomation();

    // Global hotkeys (MainWindowHotkeys.cpp).  The registry lives as long as
    // the window.
    HotkeyRegistry& hotkeyRegistry() { return *hotkeys; }
    // Escape ends an automatic scroll while one runs.
    void registerEscapeHotkey();
    void releaseEscapeHotkey();

    // Opens the region overlay unless one is open; recording and scrolling
    // are not offered while the session is busy (or a scroll runs).
    void openRegionOverlay(bool screenshotMode, bool allowRecord, bool allowScroll);
    bool isRegionOverlayOpen() const { return regionOverlayOpen; }
    // Frames the region and records it.
    void recordSelectedRegion(const QRect& region);
    SelectedRec* regionFrame() const { return selectedRec.get(); }
    // Hides our own windows, waits until the display shows what lies under
    // them, then runs `freeze` (which takes its picture of the desktop).  A
    // request while one waits is dropped.  ownWindowsAreAside() holds while
    // `freeze` runs; comeBackAfterFreeze() shows again what was hidden.
    void afterOwnWindowsLeave(std::function<void()> freeze);
    bool ownWindowsAreAside() const { return ownWindowsAside; }
    void comeBackAfterFreeze();
    // The border steps aside while the scroll window picker is open and
    // comes back after the pick when a region is still being recorded.
    void hideRegionBorderForPicker();
    void showRegionBorderAfterPicker();

signals:
    // quitApplication has written the pending reports; the program may exit.
    void readyToExit();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hover colours, icons and screen previews of the bar's buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Dragging the bar by any spot that is not a button.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Keeps the unfolded bar on its monitor.
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // Called by name from the device check's own thread once it is done.
    void joinDeviceCheck();
    // Called by name from the finishing thread once it has saved files.
    void notifyPendingSaved();
    // An open settings dialog gets the lists the device check has made.
    void refreshSettingDevices();

private:
    void setUpWindow();
    void placeOnPrimaryScreen();
    void keepInsideScreen();
    QRect barMonitorArea() const;
    void buildWidgets();
    void createTray();
    void setUpTrayMenu();
    void setUpUpdater();
    void setUpNotices();
    // A notification area that goes away takes the way back to a hidden bar
    // with it: the bar comes back minimised.
    void checkTrayHost();
    void blockBusyTrayEntries();
    bool scrollAutomationRunning() const;
    void setUpSession();
    void setUpCamera();
    void setUpScheduler();
    void onButtonClicked();
    void watchButtons();
    void unfoldScreenRow();
    void onStartClicked();
    void onStopClicked();
    void startFromScreenRow(const std::function<void()>& start);
    // refreshScreens, and with a screen left of or above the primary one the
    // row offers only the primary screen and the reset.
    void refreshScreenTable();
    void onResetScreenClicked();
    bool confirm(const QString& title, const QString& text, const char* yes = "确定",
                 const char* no = "取消");
    bool hover(QPushButton* button, bool entering);
    void setNormalIcon(QPushButton* button, bool mouseOver);
    void openPreview(QPushButton* button);
    void closePreview();
    SettingValues currentSettingValues() const;
    void applySettingValues(const SettingValues& values);
    void startScrolling(const QRect& rect, NativeWindow target);
    void setUpHotkeys();
    bool onHotkey(int slot);
    void askToStopRecording();
    void recordScreenByHotkey(unsigned index);

    RecordConfig config;
    std::unique_ptr<InformationBox> informationBox;
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<Scheduler> scheduler;  // after the session: goes first
    std::unique_ptr<BackgroundDeviceCheck> deviceCheck;
    std::unique_ptr<ShowCamera> cameraWindow;
    ScreenTable screens;
    QSystemTrayIcon* tray = nullptr;
    TrayMenu* trayMenu = nullptr;
    DesktopNotifications* notices = nullptr;
    bool trayHostSeen = false;
    bool quitting = false;
    SettingDialog* settingDialog = nullptr;  // while one is open
    std::unique_ptr<ScrollAutomation> scroller;
    std::unique_ptr<HotkeyRegistry> hotkeys;
    std::unique_ptr<HotkeyEventFilter> hotkeyFilter;  // uses `hotkeys`, so goes first
    bool askingToStop = false;  // the stop hotkey's question is open

    // The region overlay is open; a second request is ignored meanwhile.
    bool regionOverlayOpen = false;
    // The window the region overlay last found under the cursor.
    NativeWindow regionOverlayWindow = 0;
    std::unique_ptr<SelectedRec> selectedRec;
    void createRegionFrame();
    void hideOwnWindows();
    bool freezePending = false;
    bool ownWindowsAside = false;
    bool barAside = false;
    bool borderAside = false;

    QWidget* centralWidget = nullptr;
    QPushButton* iconBtn = nullptr;
    QLabel* timelabel = nullptr;
    QPushButton* startBtn = nullptr;
    QPushButton* stopBtn = nullptr;
    QPushButton* shootBtn = nullptr;
    QPushButton* moreBtn = nullptr;
    QWidget* screenwidget = nullptr;
    QPushButton* screen1Btn = nullptr;
    QPushButton* selScreenBtn = nullptr;
    QPushButton* screen2Btn = nullptr;
    QPushButton* allScreenBtn = nullptr;
    QPushButton* resetScreenBtn = nullptr;

    // Dragging: whether a press on the bar itself holds it, and where in the
    // bar that press was.
    bool dragging = false;
    QPoint pressOffset;
    // The screen preview of the hovered button, if any; it deletes itself on close.
    QPointer<showScreen> preview;
    // Saved files the finishing thread hands over for their notices, under a
    // lock of ours: a hand-over inside the toolkit is invisible to
    // ThreadSanitizer.
    std::mutex savedPathsLock;
    QStringList savedPaths;
};

}  // namespace tavrisk
