// The main window's side of the settings dialog: what it loads into the
// dialog, and how confirmed values become the settings the next recording
// starts from (and that SRConfig.json keeps at exit).
#include "ui/MainWindow.h"

#include "engine/CaptureDeviceList.h"
#include "session/RecordingSession.h"
#include "tools/ShowCamera.h"
#include "ui/CameraPreview.h"
#include "ui/SettingDialog.h"

#include <QFileInfo>

namespace tavrisk {
namespace {

// The dialog's "添加摄像头" shows the window's own camera overlay.
class CameraWindowPreview : public CameraPreview {
public:
    explicit CameraWindowPreview(ShowCamera* window) : window_(window) {}
    void openCamera(const QByteArray& name) override {
        if (window_)
            window_->openCamera(name);
    }
    void closeCamera() override {
        if (window_)
            window_->closeCamera();
    }

private:
    ShowCamera* window_;
};

QString outputDirectoryOf(const QString& path) {
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// A watermark kind without its text or picture draws nothing.
WaterMarkType normalisedWatermark(const RecordConfig& c) {
    if ((c.waterMarkType == WaterMarkType::Text && c.textWaterMark.isEmpty()) ||
        (c.waterMarkType == WaterMarkType::Picture && c.picWaterMark.isEmpty()))
        return WaterMarkType::None;
    return c.waterMarkType;
}

}  // namespace

SettingValues MainWindow::currentSettingValues() const {
    const RecordingSession& r = *session;
    SettingValues v;
    v.settings = currentSettings();
    v.settings.audioDev = QString::fromUtf8(audioDeviceEntry(v.settings.audioDev.toUtf8()));
    v.outputMode = r.outputMode();
    v.outputPath = r.outputPath();
    v.beginTimeEnabled = r.beginTimeEnabled();
    v.beginTime = r.beginTime().isValid() ? r.beginTime().toSecsSinceEpoch() : 0;
    v.endTimeEnabled = r.endTimeEnabled();
    v.endTime = r.endTime().isValid() ? r.endTime().toSecsSinceEpoch() : 0;
    v.recordLayered = r.recordLayered();
    return v;
}

void MainWindow::applySettingValues(const SettingValues& v) {
    config = v.settings;
    config.audioDev = QString::fromUtf8(audioDeviceName(v.settings.audioDev.toUtf8()));
    config.waterMarkType = normalisedWatermark(v.settings);
    config.outDir = outputDirectoryOf(v.outputPath);

    RecordingSession& r = *session;
    r.setSettings(sessionSettingsOf(config));
    r.setOutputMode(v.outputMode);
    r.setOutputPath(v.outputPath);
    r.setRecordLayered(v.recordLayered);
    // A schedule records into a file; a stream has none, even one set
    // before the place was switched.
    const bool file = v.outputMode == OutputMode::File;
    r.setScheduledBegin(file && v.beginTimeEnabled, QDateTime::fromSecsSinceEpoch(v.beginTime));
    r.setScheduledEnd(file && v.endTimeEnabled, QDateTime::fromSecsSinceEpoch(v.endTime));
}

void MainWindow::refreshSettingDevices() {
    if (settingDialog)
        settingDialog->refreshDevices(DeviceChoices::current());
}

void MainWindow::openSettingDialog() {
    if (settingDialog)
        return;
    showCompact();
    refreshScreens(screens);
    CameraWindowPreview camera(cameraWindow.get());
    // Opened before the start-up check has listed the devices, the dialog
    // gets the lists when the check ends (refreshSettingDevices).
    DeviceChoices devices = DeviceChoices::current();
    devices.pending = deviceCheck != nullptr;
    SettingDialog dialog(screens.screenCount, hotkeys.get(), &camera, this, devices);
    settingDialog = &dialog;
    if (session->state() == SessionState::Idle)
        session->makeDefaultFileName();
    dialog.load(currentSettingValues());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    settingDialog = nullptr;
    if (!accepted) {
        if (!session->settings().useCamera)
            closeCamera();  // the dialog may have opened it
        return;
    }
    const SettingValues& v = dialog.values();
    applySettingValues(v);
    if (v.beginTimeEnabled && v.outputMode == OutputMode::File)
        promptForScreen();
    else
        resetTimeLabel(v.outputMode == OutputMode::Stream);
    if (v.recordLayered)
        showTrayMessage(QString::fromUtf8("小贴士"),
                        QString::fromUtf8("您当前系统开启“录制分层窗口”增强功能会导致鼠标闪烁。"
                                          "在win10等高版本系统中使用该软件默认录制所有的窗口，且鼠标不会闪烁"));
}

}  // namespace tavrisk
