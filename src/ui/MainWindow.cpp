#include "ui/MainWindow.h"

#include "app/CommandLine.h"
#include "base/RunLog.h"
#include "app/RunOutcome.h"
#include "app/Server.h"
#include "engine/CaptureDeviceList.h"
#include "engine/CastScreenSource.h"
#include "engine/Encoder.h"
#include "session/RecordingSession.h"
#include "session/Scheduler.h"
#include "session/SessionExit.h"
#include "tools/ShowCamera.h"
#include "tools/ScrollAutomation.h"
#include "tools/ScreenTableMapping.h"
#include "tools/SelectedRec.h"
#include "ui/HotkeyEventFilter.h"
#include "ui/HotkeyRegistry.h"
#include "ui/InformationBox.h"
#include "ui/ShowScreen.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>

namespace tavrisk {

MainWindow::MainWindow(RecordConfig recordConfig, bool commandLine, std::shared_ptr<Server> stopServer,
                       CommandLineRequest commandLineRequest, QWidget* parent)
    : QMainWindow(parent),
      config(std::move(recordConfig)),
      request(std::move(commandLineRequest)),
      commandLineMode(commandLine),
      // Nobody sees a box of a command-line run: it would only block it.
      informationBox(commandLine ? makeCallerInformation() : makeMessageBoxInformation(this)) {
    // A GUI instance has no name and so can never be stopped from outside.  A
    // command-line instance listens before its slow set-up: a request that
    // arrives meanwhile waits in the socket's queue for the event loop.
    if (stopServer)
        adoptStopServer(std::move(stopServer));
    else
        listenForStopRequests(commandLineMode ? request.instanceId : QString());
    // Which screen input this desktop offers, once per run, before anything
    // is recorded.
    logScreenInputChoice();
    setUpWindow();
    createRegionFrame();
    setUpSession();
    setUpCamera();
    setUpScheduler();
    setUpHotkeys();
    finishRecordingAtExit(session.get());
    // Lists the capture devices for the run and checks the screen and
    // sound-loopback inputs beside the start of a recording, not before it.
    deviceCheck = std::make_unique<BackgroundDeviceCheck>([this](bool ok) {
        if (!ok)
            logLine(kInfo, "设备检查: 屏幕或声卡的监听源无法打开");
        // Joined as soon as it is done: a run that the toolkit ends with
        // exit() (its display gone) never reaches the destructor.
        QMetaObject::invokeMethod(this, "joinDeviceCheck", Qt::QueuedConnection);
    });
    // Started from the event loop, so that a start failing at once can
    // already end the program through cmlExit.
    if (commandLineMode)
        QTimer::singleShot(0, this, &MainWindow::startCommandLineRun);
    setUpUpdater();
    setUpNotices();
}

void MainWindow::joinDeviceCheck() {
    deviceCheck.reset();
    refreshSettingDevices();
}

MainWindow::~MainWindow() {
    delete preview.data();  // a top-level window of its own
    finishRecordingAtExit(nullptr);
    deviceCheck.reset();  // its lines belong in the run log
    scheduler.reset();  // unhooks itself from the session
    // Taken while the session that holds most of them is still there.
    const RecordConfig lastSettings = currentSettings();
    session.reset();  // waits for pending reports
    if (!commandLineMode)
        tavrisk::saveConfig(lastSettings);
    logLine(kInfo, "----程序退出----");
    closeRunLog();
}

void MainWindow::setUpWindow() {
    setObjectName("MainWindow");
    setWindowTitle(QString::fromUtf8("屏幕录制"));
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The bar appears beside the user's work, which keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buildWidgets();
    createTray();
    setUpTrayMenu();
    refreshScreenTable();
    placeOnPrimaryScreen();
    watchButtons();
}

namespace {

// The toolkit may not list every monitor (an output a driver calls
// disconnected while it shows a picture); the screen table does.
DesktopMapping mappingOf(const ScreenTable& table) {
    std::vector<QRect> devices;
    for (const auto& [index, rect] : table.screenRects)
        devices.push_back(rect);
    return DesktopMapping::ofApplication(devices);
}

}  // namespace

// At the top of the primary monitor, centred, wherever that monitor lies.
void MainWindow::placeOnPrimaryScreen() {
    const QRect primary = mappingOf(screens).toLogical(screens.primaryRect);
    move(primary.x() + primary.width() / 2 - width() / 2, primary.y());
}

// Unfolding the screen row near a monitor's foot would put it off the
// screen: the bar moves up as far as it must.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (event->size().height() > event->oldSize().height())
        keepInsideScreen();
}

void MainWindow::keepInsideScreen() {
    const QRect area = barMonitorArea();
    if (!area.isNull())
        move(insideArea(geometry(), area));
}

// The free area of the monitor that holds the bar's centre, in the
// toolkit's coordinates; null when the screen table has none.
QRect MainWindow::barMonitorArea() const {
    const DesktopMapping mapping = mappingOf(screens);
    const QPoint centre = mapping.toDevice(geometry().center());
    int holding = 0;  // the primary screen when the bar's centre is on none
    for (const auto& [index, rect] : screens.screenRects)
        if (rect.contains(centre))
            holding = index;
    const auto available = screens.availableRects.find(holding);
    return available != screens.availableRects.end() ? mapping.toLogical(available->second) : QRect();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    putAway();
    event->ignore();
}

void MainWindow::listenForStopRequests(const QString& name) {
    adoptStopServer(std::make_shared<Server>(name));
}

void MainWindow::adoptStopServer(std::shared_ptr<Server> stopServer) {
    server = std::move(stopServer);
    connect(server.get(), &Server::stopAndExit, this, &MainWindow::onStopRequest);
}

void MainWindow::startCommandLineRun() {
    if (quitting)
        return;  // a signal ended the run before it began
    runStarted = true;
    applyFilePath(request, config);
    logLine(kInfo, "命令行模式, 实例ID: ", request.instanceId);
    if (stopBeforeStart) {
        endWithoutRecording(QStringLiteral("tavrisk: stopped before the recording started; no file was written"));
        return;
    }
    session->setCommandLineMode(true);
    session->setSettings(sessionSettingsOf(config));
    session->setOutputPath(request.filePath);
    session->makeDefaultFileName();
    if (request.allScreen)
        session->recordAllScreens();
    else
        session->recordScreen(unsigned(request.screenIndex));
    // A start that failed has told why; the run ends with a failure instead
    // of waiting for a stop that has nothing to stop.
    if (!isRunning(session->state())) {
        noteRunFailure(QStringLiteral("tavrisk: the recording could not start"));
        if (!quitting)
            quitApplication();
        return;
    }
    writeTimeAtOpen = session->encoderLastWriteTime();
}

bool MainWindow::firstFrameWritten() const {
    return !session->currentEncoder() || session->encoderLastWriteTime() != writeTimeAtOpen;
}

void MainWindow::stopCommandLineRecording() {
    constexpr int kTickMs = 50;
    constexpr int kMostTicks = 100;  // a start with no frame in 5 s is stopped as it is
    if (!isRunning(session->state()))
        return;
    if (firstFrameWritten() || deferredStopTicks >= kMostTicks) {
        session->stopRecording();
        return;
    }
    if (deferredStopTicks++ == 0) {
        logLine(kInfo, "首帧写入前收到停止, 写入首帧后结束");
        tellCaller(QStringLiteral("tavrisk: stop came before the first frame; stopping once it is in the file"));
    }
    QTimer::singleShot(kTickMs, this, &MainWindow::stopCommandLineRecording);
}

void MainWindow::endWithoutRecording(const QString& why) {
    logLine(kInfo, "录制开始前结束");
    tellCaller(why);
    quitApplication();
}

void MainWindow::onStopRequest() {
    logLine(kInfo, "收到停止请求");
    if (isRunning(session->state()) && commandLineMode) {
        if (deferredStopTicks == 0)  // else a deferred stop is already under way
            stopCommandLineRecording();
    } else if (isRunning(session->state()))
        session->stopRecording();
    else if (commandLineMode && !runStarted)
        stopBeforeStart = true;  // acted on as soon as the run begins
}

void MainWindow::onTerminationSignal(int signalNumber) {
    logLine(kInfo, "收到结束信号 ", signalNumber);
    if (quitting)
        return;
    if (commandLineMode && !runStarted) {
        endWithoutRecording(QStringLiteral("tavrisk: ended by a signal before the recording started; "
                                           "no file was written"));
        return;
    }
    // A stop in command-line mode quits by itself once the files are closed.
    if (commandLineMode && isRunning(session->state())) {
        if (deferredStopTicks == 0)
            stopCommandLineRecording();
        return;
    }
    if (isRunning(session->state()))
        session->stopRecording();
    if (!quitting)
        quitApplication();
}

// The values a recording starts from are the session's: correcting them
// there is what the next start and the saved settings see.
void MainWindow::checkRecordRanges() { session->checkRecordRanges(); }

void MainWindow::setInformationBox(std::unique_ptr<InformationBox> box) {
    if (box)
        informationBox = std::move(box);
}

}  // namespace tavrisk
