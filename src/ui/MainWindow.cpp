#include "ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/RecordRanges.h"
#include "app/RunLog.h"
#include "app/Server.h"
#include "engine/CaptureDeviceList.h"
#include "session/RecordingSession.h"
#include "ui/InformationBox.h"

#include <QCloseEvent>
#include <QTimer>

namespace tavrisk {

MainWindow::MainWindow(RecordConfig recordConfig, bool commandLine, QWidget* parent)
    : QMainWindow(parent),
      config(std::move(recordConfig)),
      commandLineMode(commandLine),
      informationBox(makeMessageBoxInformation(this)) {
    setUpWindow();
    setUpSession();
    // Lists the capture devices for the run and checks the screen and
    // sound-loopback inputs beside the start of a recording, not before it.
    deviceCheck = std::make_unique<BackgroundDeviceCheck>([](bool ok) {
        if (!ok)
            logLine(kInfo, "尝试注册设备失败");
    });
    // A GUI instance has no name and so can never be stopped from outside; a
    // command-line instance listens once its recording is being started, so
    // that no stop request can arrive before there is a recording to stop.
    if (!commandLineMode)
        listenForStopRequests(QString());
    // Started from the event loop, so that a start failing at once can
    // already end the program through cmlExit.
    if (commandLineMode)
        QTimer::singleShot(0, this, &MainWindow::startCommandLineRun);
}

MainWindow::~MainWindow() {
    deviceCheck.reset();  // its lines belong in the run log
    session.reset();  // waits for pending reports
    if (!commandLineMode)
        saveConfig();
    logLine(kInfo, "----程序退出----");
    closeRunLog();
}

void MainWindow::setUpWindow() {
    setObjectName("MainWindow");
    setWindowTitle(QString::fromUtf8("屏幕录制"));
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buildWidgets();
    createTray();
    refreshScreens(screens);
    move(screens.primaryRect.width() / 2 - width() / 2, 0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}

void MainWindow::listenForStopRequests(const QString& name) {
    server = std::make_shared<Server>(name);
    connect(server.get(), &Server::stopAndExit, this, &MainWindow::onStopRequest);
}

void MainWindow::startCommandLineRun() {
    applyFilePath(config);
    listenForStopRequests(config.instanceId);
    logLine(kInfo, "命令行模式, 实例ID: ", config.instanceId);
    session->commandLineMode = true;
    session->settings.outDir = config.outDir;
    session->settings.fileType = config.fileType;
    session->outputPath = config.filePath;
    session->makeDefaultFileName();
    if (config.allScreen)
        session->recordAllScreens();
    else
        session->recordScreen(unsigned(config.screenIndex));
}

void MainWindow::onStopRequest() {
    logLine(kInfo, "收到停止请求");
    if (isRunning(session->state))
        session->stopRecording();
}

void MainWindow::checkRecordRanges() {
    const RangeIssue issue = tavrisk::checkRecordRanges(config.videoFrameRate, config.videoQuality);
    if (issue == RangeIssue::None)
        return;
    const RangeMessage message = rangeMessage(issue);
    informationBox->showInformation(QString::fromUtf8(message.title), QString::fromUtf8(message.text));
}

void MainWindow::saveConfig() { tavrisk::saveConfig(config); }

void MainWindow::setInformationBox(std::unique_ptr<InformationBox> box) {
    if (box)
        informationBox = std::move(box);
}

}  // namespace tavrisk
