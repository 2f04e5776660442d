// The program's always-on-top bar.  It owns, for the life of the process, the
// settings in force, the listener for stop requests and (to come) the widgets
// and the recording session.
#pragma once

#include "app/RecordConfig.h"
#include "session/SessionView.h"
#include "tools/ScreenTable.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QPushButton;
class QSystemTrayIcon;

namespace tavrisk {

class BackgroundDeviceCheck;
class HotkeyEventFilter;
class HotkeyRegistry;
class InformationBox;
class RecordingSession;
class Server;
class SettingDialog;
struct SettingValues;

class MainWindow : public QMainWindow, public SessionView {
    Q_OBJECT
public:
    // `config` comes from loadConfig in GUI mode and from parseCommandLine in
    // command-line mode; only command-line mode listens for stop requests,
    // through `stopServer` when the caller has already claimed the id (else
    // through one made here under the record's instance id).
    MainWindow(RecordConfig config, bool commandLineMode, std::shared_ptr<Server> stopServer = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isCommandLineMode() const { return commandLineMode; }
    // quitApplication has run (possibly before the event loop was entered).
    bool hasQuit() const { return quitting; }
    const RecordConfig& settings() const { return config; }

    // Resets an out-of-range frame rate or quality and tells the user so.
    void checkRecordRanges();
    // Writes the settings in force to SRConfig.json.
    void saveConfig();

    void setInformationBox(std::unique_ptr<InformationBox> box);

    RecordingSession& recordingSession() { return *session; }

    // What the recording session asks of the window.
    void showInformation(const QString& title, const QString& text) override;
    void showTrayMessage(const QString& title, const QString& text) override;
    void setTrayIcon(const QString& resource) override;
    void setTrayToolTip(const QString& text) override;
    void setStartButton(const QString& iconResource, const QString& toolTip) override;
    void setStartButtonEnabled(bool enabled) override;
    void setStopButtonEnabled(bool enabled) override;
    void setStopButtonIcon(const QString& iconResource) override;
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

    // A termination signal: end the program as its own quit does, finishing a
    // running recording and its report first.
    void onTerminationSignal(int signalNumber);

    // The settings dialog, modal; what the user confirms becomes the
    // settings of the next recording.  Ignored while a dialog is open.
    void openSettingDialog();
    // Settings confirmed with a scheduled start: the screen row asks which
    // screen the schedule records.
    void promptForScreen();
    // Global hotkeys (MainWindowHotkeys.cpp).  The registry lives as long as
    // the window; in command-line mode it holds nothing.
    HotkeyRegistry& hotkeyRegistry() { return *hotkeys; }
    // Escape ends an automatic scroll while one runs.
    void registerEscapeHotkey();
    void releaseEscapeHotkey();

    // The region overlay, opened by its button, the tray and the hotkeys.
    void openRegionOverlay(bool screenshotMode, bool allowRecord, bool allowScroll);
    bool isRegionOverlayOpen() const;

signals:
    // Command-line mode is over; the application exits with code 0.
    void cmlExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void buildWidgets();
    void createTray();
    void setUpSession();
    void onButtonClicked();
    void unfoldScreenRow();
    bool confirm(const QString& title, const QString& text);
    void listenForStopRequests(const QString& name);
    void adoptStopServer(std::shared_ptr<Server> stopServer);
    void startCommandLineRun();
    void onStopRequest();
    // A command-line run that ends before any recording started.
    void endWithoutRecording(const QString& why);
    // Stops the command-line recording once its first frame is in the file:
    // an encoder stopped before that leaves a file with no picture.
    void stopCommandLineRecording();
    bool firstFrameWritten() const;
    SettingValues currentSettingValues() const;
    void applySettingValues(const SettingValues& values);
    void setUpHotkeys();
    bool onHotkey(int slot);
    void askToStopRecording();
    void recordScreenByHotkey(unsigned index);

    RecordConfig config;
    const bool commandLineMode;
    std::shared_ptr<Server> server;
    std::unique_ptr<InformationBox> informationBox;
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<BackgroundDeviceCheck> deviceCheck;
    ScreenTable screens;
    QSystemTrayIcon* tray = nullptr;
    // Command-line run: whether its recording was attempted, and a stop that
    // came before that.
    bool runStarted = false;
    bool stopBeforeStart = false;
    bool quitting = false;
    // The encoder's last-write time when it opened; it moves with the first frame.
    std::int64_t writeTimeAtOpen = 0;
    int deferredStopTicks = 0;
    SettingDialog* settingDialog = nullptr;  // while one is open
    std::unique_ptr<HotkeyRegistry> hotkeys;
    std::unique_ptr<HotkeyEventFilter> hotkeyFilter;  // uses `hotkeys`, so goes first
    bool askingToStop = false;  // the stop hotkey's question is open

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
};

}  // namespace tavrisk
