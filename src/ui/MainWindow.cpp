#include "ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/RecordRanges.h"
#include "app/RunLog.h"
#include "app/Server.h"
#include "ui/InformationBox.h"

namespace tavrisk {

MainWindow::MainWindow(RecordConfig recordConfig, bool commandLine, QWidget* parent)
    : QMainWindow(parent),
      config(std::move(recordConfig)),
      commandLineMode(commandLine),
      informationBox(makeMessageBoxInformation(this)) {
    setUpWindow();
    // A GUI instance has no name and so can never be stopped from outside.
    server = std::make_shared<Server>(commandLineMode ? config.instanceId : QString());
    connect(server.get(), &Server::stopAndExit, this, &MainWindow::onStopRequest);
    if (commandLineMode)
        startCommandLineRun();
}

MainWindow::~MainWindow() {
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
    setFixedSize(320, 44);
}

void MainWindow::startCommandLineRun() {
    applyFilePath(config);
    logLine(kInfo, "命令行模式, 实例ID: ", config.instanceId);
}

void MainWindow::onStopRequest() {
    logLine(kInfo, "收到停止请求");
    // Nothing records yet, so the stop is complete at once.
    if (commandLineMode)
        emit cmlExit();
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
