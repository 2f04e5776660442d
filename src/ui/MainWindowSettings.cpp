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
int normalisedWatermark(const SettingValues& v) {
    if ((v.waterMarkType == 1 && v.textWaterMark.isEmpty()) || (v.waterMarkType == 2 && v.picWaterMark.isEmpty()))
        return 0;
    return v.waterMarkType;
}

}  // namespace

SettingValues MainWindow::currentSettingValues() const {
    const RecordingSession& r = *session;
    const SessionSettings& s = r.settings();
    SettingValues v;
    v.outputMode = r.outputMode();
    v.outputPath = r.outputPath();
    v.rtmpServer = s.rtmpServer;
    v.fileType = s.fileType;
    v.videoFrameRate = QString::number(s.videoFrameRate);
    v.videoQuality = s.videoQuality;
    v.useCamera = s.useCamera;
    v.videoDev = s.videoDev;
    v.audioDev = QString::fromUtf8(audioDeviceEntry(s.audioDev.toUtf8()));
    v.showTask = s.showTask;
    v.waterMarkType = int(s.waterMarkType);
    v.textWaterMark = s.textWaterMark;
    v.picWaterMark = s.picWaterMark;
    v.keys = {config.hotKey, config.stopKey, config.regKey, config.screen1Key, config.screen2Key};
    v.checkUpdate = config.checkUpdate;
    v.checkBeta = config.checkBeta;
    v.picUseWater = config.picUseWater;
    v.splitBySize = s.splitBySize;
    v.maxSingleFileSize = s.maxSingleFileSize;
    v.splitByTime = s.splitByTime;
    v.maxSingleFileTime = s.maxSingleFileTime;
    v.reachTimeStop = s.reachTimeStop;
    v.beginTimeEnabled = r.beginTimeEnabled();
    v.beginTime = r.beginTime().isValid() ? r.beginTime().toSecsSinceEpoch() : 0;
    v.endTimeEnabled = r.endTimeEnabled();
    v.endTime = r.endTime().isValid() ? r.endTime().toSecsSinceEpoch() : 0;
    v.recordLayered = r.recordLayered();
    return v;
}

void MainWindow::applySettingValues(const SettingValues& v) {
    config.videoFrameRate = v.videoFrameRate.toInt();
    config.videoQuality = v.videoQuality;
    config.audioDev = QString::fromUtf8(audioDeviceName(v.audioDev.toUtf8()));
    config.showTask = v.showTask;
    config.waterMarkType = normalisedWatermark(v);
    config.textWaterMark = v.textWaterMark;
    config.picWaterMark = v.picWaterMark;
    config.useCamera = v.useCamera;
    config.videoDev = v.videoDev;
    config.splitBySize = v.splitBySize;
    config.maxSingleFileSize = v.maxSingleFileSize;
    config.splitByTime = v.splitByTime;
    config.maxSingleFileTime = v.maxSingleFileTime;
    config.reachTimeStop = v.reachTimeStop;
    config.hotKey = v.keys.hotKey;
    config.stopKey = v.keys.stopKey;
    config.regKey = v.keys.regKey;
    config.screen1Key = v.keys.screen1Key;
    config.screen2Key = v.keys.screen2Key;
    config.outDir = outputDirectoryOf(v.outputPath);
    config.fileType = int(v.fileType);
    config.checkUpdate = v.checkUpdate;
    config.checkBeta = v.checkBeta;
    config.picUseWater = v.picUseWater;
    config.rtmpServer = v.rtmpServer;

    RecordingSession& r = *session;
    SessionSettings s = r.settings();
    s.outDir = config.outDir;
    s.fileType = v.fileType;
    s.splitBySize = v.splitBySize;
    s.maxSingleFileSize = v.maxSingleFileSize;
    s.splitByTime = v.splitByTime;
    s.maxSingleFileTime = v.maxSingleFileTime;
    s.reachTimeStop = v.reachTimeStop;
    s.videoFrameRate = config.videoFrameRate;
    s.videoQuality = v.videoQuality;
    s.audioDev = config.audioDev;
    s.videoDev = v.videoDev;
    s.showTask = v.showTask;
    s.waterMarkType = waterMarkTypeOf(config.waterMarkType);
    s.textWaterMark = v.textWaterMark;
    s.picWaterMark = v.picWaterMark;
    s.useCamera = v.useCamera;
    s.rtmpServer = v.rtmpServer;
    r.setSettings(s);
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
