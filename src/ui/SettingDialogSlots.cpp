// What the dialog's controls do to its values and to each other: the
// output place, format, splitting, schedule, watermark and camera switches.
#include "ui/SettingDialog.h"

#include "engine/CaptureDeviceList.h"
#include "recording/OutputFileName.h"
#include "ui/CameraPreview.h"
#include "ui/UserGuide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace tavrisk {
namespace {

constexpr int kEndAfterBeginSecs = 120;
constexpr int kScheduleDays = 30;

}  // namespace

void SettingDialog::selectFrameRate(const QString& text) { v.settings.videoFrameRate = text.toInt(); }
void SettingDialog::selectVideoQuantity(int value) { v.settings.videoQuality = value; }
void SettingDialog::selectAudioDev(const QString& text) { v.settings.audioDev = text; }

void SettingDialog::selectVideoDev(const QString& text) {
    v.settings.videoDev = text;
    if (isVisible() && camera)
        camera->openCamera(text.toUtf8());
}

void SettingDialog::checkTask(bool checked) { v.settings.showTask = checked; }

void SettingDialog::checkAutoUpdate(bool checked) {
    v.settings.checkUpdate = checked;
    betaCKBox->setEnabled(checked);
}

void SettingDialog::checkBetaUpdate(bool checked) { v.settings.checkBeta = checked; }
void SettingDialog::checkPicUseWater(bool checked) { v.settings.picUseWater = checked; }

// Size and duration splitting exclude each other; the automatic stop goes
// with duration splitting.
void SettingDialog::checkSplitBySize(bool checked) {
    v.settings.splitBySize = checked;
    limitFileLB->setEnabled(checked);
    maxSizeSPBox->setEnabled(checked);
    if (!checked)
        return;
    limitTimeCKBox->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{limitTimeLB, maxTimeSPBox, reachTimeCKBox})
        w->setEnabled(false);
    v.settings.splitByTime = false;
}

void SettingDialog::checkSplitByTime(bool checked) {
    v.settings.splitByTime = checked;
    limitTimeLB->setEnabled(checked);
    maxTimeSPBox->setEnabled(checked);
    if (!checked) {
        reachTimeCKBox->setEnabled(false);
        return;
    }
    reachTimeCKBox->setEnabled(!(endTimeCKBox->isChecked() && endTimeCKBox->isEnabled()));
    limitSizeCKBox->setChecked(false);
    limitFileLB->setEnabled(false);
    maxSizeSPBox->setEnabled(false);
    v.settings.splitBySize = false;
}

void SettingDialog::selectMaxSingleFileSize(int value) { v.settings.maxSingleFileSize = value; }
void SettingDialog::selectMaxSingleFileTime(int value) { v.settings.maxSingleFileTime = value; }
void SettingDialog::checkReachTimeStop(bool checked) { v.settings.reachTimeStop = checked; }

// A scheduled end and the automatic stop never apply together.
void SettingDialog::settleAutoStop() {
    if (endTimeCKBox->isChecked() && endTimeCKBox->isEnabled())
        reachTimeCKBox->setEnabled(false);
    else if (limitTimeCKBox->isChecked())
        reachTimeCKBox->setEnabled(true);
}

void SettingDialog::checkBeginTime(bool checked) {
    v.beginTimeEnabled = checked;
    for (QWidget* w : std::initializer_list<QWidget*>{beginTimeLB, beginDateTimeEdit, endTimeCKBox})
        w->setEnabled(checked);
    endDateTimeEdit->setEnabled(checked && endTimeCKBox->isChecked());
    if (checked) {
        const QDateTime now = QDateTime::currentDateTime();
        if (beginDateTimeEdit->dateTime() < now)
            beginDateTimeEdit->setDateTime(now);
        const QDateTime earliestEnd = beginDateTimeEdit->dateTime().addSecs(kEndAfterBeginSecs);
        if (endDateTimeEdit->dateTime() < earliestEnd)
            endDateTimeEdit->setDateTime(earliestEnd);
        endDateTimeEdit->setMinimumDateTime(earliestEnd);
        // The edits may not have changed (and so not reported) what they show.
        v.beginTime = beginDateTimeEdit->dateTime().toSecsSinceEpoch();
        v.endTime = endDateTimeEdit->dateTime().toSecsSinceEpoch();
    }
    settleAutoStop();
}

void SettingDialog::checkEndTime(bool checked) {
    v.endTimeEnabled = checked;
    endDateTimeEdit->setEnabled(checked);
    if (checked)
        reachTimeCKBox->setEnabled(false);
    settleAutoStop();
}

void SettingDialog::selectBeginTime(const QDateTime& datetime) {
    v.beginTime = datetime.toSecsSinceEpoch();
    const QDateTime earliestEnd = datetime.addSecs(kEndAfterBeginSecs);
    endDateTimeEdit->setMinimumDateTime(earliestEnd);
    endDateTimeEdit->setMaximumDateTime(datetime.addDays(kScheduleDays));
    if (endDateTimeEdit->dateTime() < earliestEnd)
        endDateTimeEdit->setDateTime(earliestEnd);
    v.endTime = endDateTimeEdit->dateTime().toSecsSinceEpoch();
}

void SettingDialog::selectEndTime(const QDateTime& datetime) { v.endTime = datetime.toSecsSinceEpoch(); }
void SettingDialog::checkRecordLayeredWin(bool checked) { v.recordLayered = checked; }

void SettingDialog::updateFileName(FileType type) {
    // Only the file name's own extension is replaced: a dot in a folder name
    // ("/home/u/my.videos/rec") is part of the folder.  A folder alone gets
    // its file name, with this extension, at the confirmation; an extension
    // now would make a hidden ".mkv" in it.
    if (!pathNamesFolder(v.outputPath))
        v.outputPath = pathWithoutExtension(v.outputPath) + extensionForFileType(type);
    v.settings.fileType = type;
    const bool local = v.outputMode == OutputMode::File;
    if (local)
        fileLineEdit->setText(v.outputPath);
    // The warning belongs to the format buttons, which streaming hides.
    warnLabel->setVisible(local && type == FileType::Mp4);
}

// By value: clearing the field below empties the value it follows, which
// may be the very one passed in.
void SettingDialog::switchOutputPlace(OutputMode mode, QString path, QString address) {
    fileLineEdit->clear();
    v.outputMode = mode;
    v.outputPath = path;
    v.settings.rtmpServer = address;
    const bool local = mode == OutputMode::File;
    if (local) {
        fileLineEdit->setText(path);
        fileLineEdit->setPlaceholderText(QString::fromUtf8("请选择保存路径"));
        localRDBtn->setChecked(true);
    } else {
        fileLineEdit->setText(address);
        fileLineEdit->setPlaceholderText(QString::fromUtf8("请输入rtmp服务器地址, rtmp://"));
        rtmpRDBtn->setChecked(true);
    }
    // Streaming has no format, splitting, automatic stop or schedule.
    for (QWidget* w : std::initializer_list<QWidget*>{
             fileBtn, fileFormatLB, mkvRdBtn, mp4RdBtn, flvRdBtn, limitSizeCKBox, limitFileLB, maxSizeSPBox,
             limitTimeCKBox, limitTimeLB, maxTimeSPBox, reachTimeCKBox, line_2, beginTimeCKBox, beginTimeLB,
             beginDateTimeEdit, endTimeCKBox, endDateTimeEdit})
        w->setVisible(local);
    warnLabel->setVisible(local && v.settings.fileType == FileType::Mp4);
}

void SettingDialog::followFileText(const QString& text) {
    if (v.outputMode == OutputMode::File)
        v.outputPath = text;
    else
        v.settings.rtmpServer = text;
}

void SettingDialog::switchWatermark(int type, QString text, QString picture) {
    markLineEdit->clear();
    v.settings.waterMarkType = WaterMarkType(type);
    v.settings.textWaterMark = text;
    v.settings.picWaterMark = picture;
    if (type == 1) {
        markLineEdit->setMaxLength(30);
        picSelectBtn->hide();
        markLineEdit->setText(text);
        markLineEdit->setPlaceholderText(QString::fromUtf8("请输入水印文字"));
        textwkRdBtn->setChecked(true);
    } else if (type == 2) {
        markLineEdit->setMaxLength(32767);
        picSelectBtn->show();
        const QString example = QCoreApplication::applicationDirPath() + QStringLiteral("/watermark/example.png");
        if (!picture.isEmpty())
            markLineEdit->setText(picture);
        else if (QFileInfo::exists(example))
            markLineEdit->setText(example);  // becomes the picture through followMarkText
        markLineEdit->setPlaceholderText(QString::fromUtf8("请选择水印图片"));
        picwkRdBtn->setChecked(true);
    } else {
        v.settings.waterMarkType = WaterMarkType::None;
        nonewkRdBtn->setChecked(true);
        picSelectBtn->hide();
        markLineEdit->setPlaceholderText(QString::fromUtf8("请输入水印文字或者选择水印图片"));
    }
    markLineEdit->setEnabled(v.settings.waterMarkType != WaterMarkType::None);
    picwkCKBox->setEnabled(v.settings.waterMarkType != WaterMarkType::None);
}

void SettingDialog::followMarkText(const QString& text) {
    if (v.settings.waterMarkType == WaterMarkType::Text)
        v.settings.textWaterMark = text;
    else if (v.settings.waterMarkType == WaterMarkType::Picture)
        v.settings.picWaterMark = text;
}

void SettingDialog::switchCamera(bool on) {
    v.settings.useCamera = on;
    videoDevCBX->setEnabled(on);
    cameraLabel->setVisible(on);
    if (!camera)
        return;
    if (on)
        camera->openCamera(videoDevCBX->currentText().toUtf8());
    else
        camera->closeCamera();
}

// The chooser opens where the recordings go now; the default folder is
// made for it as a start would make it.  Elsewhere a missing folder would
// leave the chooser wherever the program runs from: home is the place then.
QString SettingDialog::chooserStart() const {
    const QString file = outputFileFor(v.outputPath, v.settings.fileType, QDateTime::currentDateTime());
    if (!file.trimmed().isEmpty() && ensureOutputDirectory(file))
        return file;
    const QString name = QFileInfo(file).fileName();
    return name.isEmpty() ? QDir::homePath() : QDir::homePath() + QLatin1Char('/') + name;
}

void SettingDialog::chooseOutputFile() {
    const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("选择保存路径"), chooserStart(),
                                                        QString::fromUtf8("视频文件(*.mkv; *.mp4; *.flv)"));
    if (chosen.isEmpty())
        return;
    v.outputPath = chosen;
    fileLineEdit->setText(v.outputPath);
    // The chooser takes a name in a folder that is not there; better asked
    // now than refused at "确定".  Declined, the confirmation asks again.
    const QString folder = QFileInfo(chosen).absolutePath();
    if (!QFileInfo(folder).isDir())
        offerToCreateFolder(folder);
}

// While the devices are still being listed, a stored device the lists do
// not hold yet is offered as it is, so that a confirmation keeps it.
void SettingDialog::keepUnlistedDevice(QComboBox* box, const QString& name) {
    if (!devicesPending || name.isEmpty() || box->findText(name) >= 0)
        return;
    const QSignalBlocker quiet(box);
    box->addItem(name);
}

void SettingDialog::refreshDevices(const DeviceChoices& devices) {
    // Shown either as stored (the setting's name, before the lists knew its
    // description) or as the user picked it meanwhile.
    const QString sound = QString::fromUtf8(audioDeviceEntry(audioDevCBX->currentText().toUtf8()));
    const QString camera = videoDevCBX->currentText();
    {
        const QSignalBlocker quietSound(audioDevCBX);
        const QSignalBlocker quietCamera(videoDevCBX);
        fillDeviceLists(devices);
        audioDevCBX->setCurrentIndex(std::max(0, audioDevCBX->findText(sound)));
        videoDevCBX->setCurrentIndex(std::max(0, videoDevCBX->findText(camera)));
    }
    v.settings.audioDev = audioDevCBX->currentText();
    v.settings.videoDev = videoDevCBX->currentText();
    if (noCamera && v.settings.useCamera) {
        switchCamera(false);
        addCameraCKBox->setChecked(false);
    }
    addCameraCKBox->setEnabled(!noCamera);
}

void SettingDialog::choosePicture() {
    const QString chosen = QFileDialog::getOpenFileName(this, QString::fromUtf8("选择水印图片"),
                                                        v.settings.picWaterMark, QString::fromUtf8("水印图片(*.png)"));
    if (chosen.isEmpty())
        return;
    v.settings.picWaterMark = chosen;
    markLineEdit->setText(v.settings.picWaterMark);
}

void SettingDialog::openManual() { tavrisk::openManual(); }

}  // namespace tavrisk
