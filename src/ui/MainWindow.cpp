#include "ui/MainWindow.h"

#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/CastScreenSource.h"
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

namespace tavrisk {

MainWindow::MainWindow(RecordConfig recordConfig, QWidget* parent)
    : QMainWindow(parent),
      config(std::move(recordConfig)),
      informationBox(makeMessageBoxInformation(this)) {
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

// A termination signal: a running recording is stopped, its files closed and
// its report written, then the program ends as its own quit does.
void MainWindow::onTerminationSignal(int signalNumber) {
    logLine(kInfo, "收到结束信号 ", signalNumber);
    if (quitting)
        return;
    if (isRunning(session->state()))
        session->stopRecording();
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
