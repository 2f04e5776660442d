// The program's always-on-top bar.  It owns, for the life of the process, the
// settings in force, the listener for stop requests and (to come) the widgets
// and the recording session.
#pragma once

#include "app/RecordConfig.h"

#include <QMainWindow>
#include <memory>

namespace tavrisk {

class InformationBox;
class Server;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `config` comes from loadConfig in GUI mode and from parseCommandLine in
    // command-line mode; only command-line mode listens for stop requests.
    MainWindow(RecordConfig config, bool commandLineMode, QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isCommandLineMode() const { return commandLineMode; }
    const RecordConfig& settings() const { return config; }

    // Resets an out-of-range frame rate or quality and tells the user so.
    void checkRecordRanges();
    // Writes the settings in force to SRConfig.json.
    void saveConfig();

    void setInformationBox(std::unique_ptr<InformationBox> box);

signals:
    // Command-line mode is over; the application exits with code 0.
    void cmlExit();

private:
    void setUpWindow();
    void startCommandLineRun();
    void onStopRequest();

    RecordConfig config;
    const bool commandLineMode;
    std::shared_ptr<Server> server;
    std::unique_ptr<InformationBox> informationBox;
    // The recording session joins here; a stop request is then handed to it
    // and the command-line run quits when its recording has stopped.
};

}  // namespace tavrisk
