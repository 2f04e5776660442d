// The dialog's life: construction (pages, lists, first enablement and the
// wiring of every control) and the load operations the main window runs
// before showing it.
#include "ui/SettingDialog.h"

#include "engine/CaptureDeviceList.h"
#include "ui/CameraPreview.h"
#include "ui/InformationBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace tavrisk {
namespace {

// Least gap between the begin and end edits. Both date-time setup and the two time loads use it: a
// begin of 10:00:00 allows an end no earlier than 10:02:00.
constexpr int kEndAfterBeginSecs = 120;
// Both edits stop this many days after the moment their ranges were set, so a schedule can lie at
// most 30 days ahead of the dialog's construction.
constexpr int kScheduleDays = 30;
// Put in the camera box as its only entry when no camera is listed; noCamera marks that case so
// the entry is never taken for a device.
const char* const kNoCamera = "当前未插入摄像头";

// Shows now and limits the edit to [now + minimumAfterSecs, now + 30 days]; the begin edit passes
// 0, the end edit 120.
void setupDateTimeEdit(QDateTimeEdit* edit, const QDateTime& now, int minimumAfterSecs) {
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setDateTime(now);
    edit->setMinimumDateTime(now.addSecs(minimumAfterSecs));
    edit->setMaximumDateTime(now.addDays(kScheduleDays));
}

}  // namespace

// Only the two lists are filled; pending keeps its default of false.
DeviceChoices DeviceChoices::current() { return {audioDeviceList(), cameraDeviceList()}; }

// The default devices argument is evaluated at each construction, so every dialog gets the lists
// as they are at that moment.
SettingDialog::SettingDialog(int screenCount, HotkeyRegistry* hotkeys, CameraPreview* preview, QWidget* parent,
                             DeviceChoices devices)
    : QDialog(parent),
      screens(screenCount),
      registry(hotkeys),
      camera(preview),
      informationBox(makeMessageBoxInformation(this)) {
    // Every later step dereferences the widgets built here, so this must run first.
    buildWindow();
    fillLists(devices);
    setInitialState();
    // Signals are connected only after the lists and edits are filled, so the first addItem and
    // setDateTime calls reach no slot and leave v untouched.
    connectControls();
    connectHotkeyFields();
    connectEvidenceControls();
    fixSize();
}

SettingDialog::~SettingDialog() = default;

// A null box leaves the current one in place, so the confirmation still has a box to show messages
// in.
void SettingDialog::setInformationBox(std::unique_ptr<InformationBox> box) {
    if (box)
        informationBox = std::move(box);
}

// Clearing first keeps a second call from duplicating entries. Entry i holds rate 5 × (i + 1),
// which loadFrameRate relies on to find an index.
void SettingDialog::fillFrameRates() {
    frameRateComboBox->clear();
    for (const char* rate : {"5", "10", "15", "20", "25", "30"})
        frameRateComboBox->addItem(QString::fromLatin1(rate));
}

void SettingDialog::fillDeviceLists(const DeviceChoices& devices) {
    videoDevCBX->clear();
    for (const QByteArray& name : devices.cameras)
        videoDevCBX->addItem(QString::fromUtf8(name));
    // Worked out from the real list before the placeholder entry is added, because the box is
    // never empty after this function.
    noCamera = devices.cameras.isEmpty();
    devicesPending = devices.pending;
    if (noCamera)
        videoDevCBX->addItem(QString::fromUtf8(kNoCamera));
    audioDevCBX->clear();
    for (const QByteArray& entry : devices.audio)
        audioDevCBX->addItem(QString::fromUtf8(entry));
}

void SettingDialog::fillLists(const DeviceChoices& devices) {
    fillFrameRates();
    fillDeviceLists(devices);

    // One moment serves as the base for both ranges: begin from now, end from now + 120 s, both up
    // to now + 30 days.
    const QDateTime now = QDateTime::currentDateTime();
    setupDateTimeEdit(beginDateTimeEdit, now, 0);
    setupDateTimeEdit(endDateTimeEdit, now, kEndAfterBeginSecs);
}

void SettingDialog::setInitialState() {
    // Each of these depends on a checkbox; the load operations enable them again to match the
    // stored flags.
    for (QWidget* w : std::initializer_list<QWidget*>{limitFileLB, limitTimeLB, maxSizeSPBox, maxTimeSPBox,
                                                      beginTimeLB, beginDateTimeEdit, endTimeCKBox, endDateTimeEdit})
        w->setEnabled(false);
    // Layered windows need a switch only on Windows 7; no system this
    // program runs on needs it.
    layeredwinCKBox->setEnabled(false);
    warnLabel->hide();
    for (const HotkeyRow& row : rows)
        row.info->hide();
    // rows[4] is the second-screen row in the header's order; with a single screen it has no
    // screen to act on, so it is hidden.
    if (screens < 2) {
        rows[4].name->hide();
        rows[4].field->hide();
    }
}

// Adapts the boxes' index signal to slots that take text. The box and the member pointer are
// captured, and the text is read when the index changes.
void SettingDialog::connectControls() {
    // The slots take the box's text, as the setting keeps it.
    const auto followText = [this](QComboBox* box, void (SettingDialog::*slot)(const QString&)) {
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, box, slot] { (this->*slot)(box->currentText()); });
    };
    followText(frameRateComboBox, &SettingDialog::selectFrameRate);
    followText(audioDevCBX, &SettingDialog::selectAudioDev);
    followText(videoDevCBX, &SettingDialog::selectVideoDev);
    connect(videoQuantity, qOverload<int>(&QSpinBox::valueChanged), this, &SettingDialog::selectVideoQuantity);
    connect(showTaskBtn, &QCheckBox::clicked, this, &SettingDialog::checkTask);
    connect(updateCKBox, &QCheckBox::clicked, this, &SettingDialog::checkAutoUpdate);
    connect(betaCKBox, &QCheckBox::clicked, this, &SettingDialog::checkBetaUpdate);
    connect(picwkCKBox, &QCheckBox::clicked, this, &SettingDialog::checkPicUseWater);
    connect(limitSizeCKBox, &QCheckBox::clicked, this, &SettingDialog::checkSplitBySize);
    connect(limitTimeCKBox, &QCheckBox::clicked, this, &SettingDialog::checkSplitByTime);
    connect(maxSizeSPBox, qOverload<int>(&QSpinBox::valueChanged), this, &SettingDialog::selectMaxSingleFileSize);
    connect(maxTimeSPBox, qOverload<int>(&QSpinBox::valueChanged), this, &SettingDialog::selectMaxSingleFileTime);
    connect(reachTimeCKBox, &QCheckBox::clicked, this, &SettingDialog::checkReachTimeStop);
    connect(beginTimeCKBox, &QCheckBox::clicked, this, &SettingDialog::checkBeginTime);
    connect(endTimeCKBox, &QCheckBox::clicked, this, &SettingDialog::checkEndTime);
    connect(beginDateTimeEdit, &QDateTimeEdit::dateTimeChanged, this, &SettingDialog::selectBeginTime);
    connect(endDateTimeEdit, &QDateTimeEdit::dateTimeChanged, this, &SettingDialog::selectEndTime);
    connect(layeredwinCKBox, &QCheckBox::clicked, this, &SettingDialog::checkRecordLayeredWin);

    // A radio's clicked signal comes only from the user, not from setChecked, so the loads call
    // the same handlers themselves.
    connect(mkvRdBtn, &QRadioButton::clicked, this, [this] { updateFileName(FileType::Mkv); });
    connect(mp4RdBtn, &QRadioButton::clicked, this, [this] { updateFileName(FileType::Mp4); });
    connect(flvRdBtn, &QRadioButton::clicked, this, [this] { updateFileName(FileType::Flv); });
    // The lambdas read v at click time, so switching back shows the last stored path or address.
    connect(localRDBtn, &QRadioButton::clicked, this,
            [this] { switchOutputPlace(OutputMode::File, v.outputPath, v.settings.rtmpServer); });
    connect(rtmpRDBtn, &QRadioButton::clicked, this,
            [this] { switchOutputPlace(OutputMode::Stream, v.outputPath, v.settings.rtmpServer); });
    // The number passed is the radio's position: none 0, text 1, picture 2.
    connect(nonewkRdBtn, &QRadioButton::clicked, this,
            [this] { switchWatermark(0, v.settings.textWaterMark, v.settings.picWaterMark); });
    connect(textwkRdBtn, &QRadioButton::clicked, this,
            [this] { switchWatermark(1, v.settings.textWaterMark, v.settings.picWaterMark); });
    connect(picwkRdBtn, &QRadioButton::clicked, this,
            [this] { switchWatermark(2, v.settings.textWaterMark, v.settings.picWaterMark); });
    connect(addCameraCKBox, &QCheckBox::clicked, this, &SettingDialog::switchCamera);
    connect(fileBtn, &QToolButton::clicked, this, &SettingDialog::chooseOutputFile);
    connect(picSelectBtn, &QToolButton::clicked, this, &SettingDialog::choosePicture);
    connect(fileLineEdit, &QLineEdit::textChanged, this, &SettingDialog::followFileText);
    connect(markLineEdit, &QLineEdit::textChanged, this, &SettingDialog::followMarkText);
    connect(helpBtn, &QPushButton::clicked, this, &SettingDialog::openManual);
    // "确定" runs the checks first; only they accept the dialog.
    disconnect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &SettingDialog::confirm);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Lets eventFilter see the frame-rate box's events before the box does.
    frameRateComboBox->installEventFilter(this);
}

// Load operations.

void SettingDialog::loadOutputPlace(OutputMode mode, const QString& path, const QString& address) {
    switchOutputPlace(mode, path, address);
}

// Any type other than Mp4 or Flv checks the mkv radio. setChecked emits no clicked signal, so
// updateFileName is called explicitly.
void SettingDialog::loadFileType(int type) {
    const FileType t = fileTypeOf(type);
    (t == FileType::Mp4 ? mp4RdBtn : t == FileType::Flv ? flvRdBtn : mkvRdBtn)->setChecked(true);
    updateFileName(t);
}

void SettingDialog::loadFrameRate(int rate) {
    // A rate that is not a multiple of 5, such as 24, is appended and selected. A multiple maps to
    // entry rate/5 − 1, clamped to the list: 30 → entry 5, 60 → entry 5 (shows 30), 0 → entry 0
    // (shows 5).
    if (rate % 5 != 0) {
        frameRateComboBox->addItem(QString::number(rate));
        frameRateComboBox->setCurrentIndex(frameRateComboBox->count() - 1);
    } else {
        frameRateComboBox->setCurrentIndex(qBound(0, rate / 5 - 1, frameRateComboBox->count() - 1));
    }
    // v keeps what the box shows, so a clamped rate such as 60 is stored as 30.
    v.settings.videoFrameRate = frameRateComboBox->currentText().toInt();
}

void SettingDialog::loadVideoQuality(int quality) {
    videoQuantity->setValue(quality);
    // The spin box clamps to its range; v takes the clamped value.
    v.settings.videoQuality = videoQuantity->value();
}

void SettingDialog::loadUseCamera(bool on) {
    // Without a camera the stored flag is ignored and the box is locked, so the placeholder entry
    // can never be chosen as a device.
    if (noCamera) {
        on = false;
        addCameraCKBox->setEnabled(false);
    }
    v.settings.useCamera = on;
    addCameraCKBox->setChecked(on);
    videoDevCBX->setEnabled(on);
    cameraLabel->setVisible(on);
}

void SettingDialog::loadVideoDev(const QString& name) {
    keepUnlistedDevice(videoDevCBX, name);
    // On a non-editable box, setCurrentText selects only an existing entry, so v records what is
    // actually selected, which may differ from name.
    videoDevCBX->setCurrentText(name);
    v.settings.videoDev = videoDevCBX->currentText();
}

void SettingDialog::loadAudioDev(const QString& entry) {
    keepUnlistedDevice(audioDevCBX, entry);
    audioDevCBX->setCurrentText(entry);
    v.settings.audioDev = audioDevCBX->currentText();
}

void SettingDialog::loadShowTask(bool on) {
    v.settings.showTask = on;
    showTaskBtn->setChecked(on);
}

void SettingDialog::loadWatermark(int type, const QString& text, const QString& picture) {
    switchWatermark(type, text, picture);
}

void SettingDialog::loadUpdateCheck(bool checkUpdate, bool checkBeta) {
    v.settings.checkUpdate = checkUpdate;
    updateCKBox->setChecked(checkUpdate);
    // Beta checks are offered only with update checks on; the stored beta flag is still shown and
    // kept while the box is disabled.
    betaCKBox->setEnabled(checkUpdate);
    v.settings.checkBeta = checkBeta;
    betaCKBox->setChecked(checkBeta);
}

void SettingDialog::loadPicUseWater(bool on) {
    v.settings.picUseWater = on;
    picwkCKBox->setChecked(on);
}

void SettingDialog::loadSplitBySize(bool on, int megabytes) {
    v.settings.splitBySize = on;
    limitSizeCKBox->setChecked(on);
    limitFileLB->setEnabled(on);
    maxSizeSPBox->setEnabled(on);
    // loadSplitByTime runs next in load and sets this box's enablement from the time flag, so with
    // both splits loaded the time split decides.
    if (on)
        reachTimeCKBox->setEnabled(false);
    maxSizeSPBox->setValue(megabytes);
    v.settings.maxSingleFileSize = maxSizeSPBox->value();
}

void SettingDialog::loadSplitByTime(bool on, int hours) {
    v.settings.splitByTime = on;
    limitTimeCKBox->setChecked(on);
    // Stopping when the time is reached is offered only with splitting by time.
    for (QWidget* w : std::initializer_list<QWidget*>{limitTimeLB, maxTimeSPBox, reachTimeCKBox})
        w->setEnabled(on);
    maxTimeSPBox->setValue(hours);
    v.settings.maxSingleFileTime = maxTimeSPBox->value();
}

void SettingDialog::loadReachTimeStop(bool on) {
    v.settings.reachTimeStop = on;
    reachTimeCKBox->setChecked(on);
}

void SettingDialog::loadBeginTime(bool enabled, std::int64_t seconds) {
    v.beginTimeEnabled = enabled;
    beginTimeCKBox->setChecked(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{beginTimeLB, beginDateTimeEdit, endTimeCKBox})
        w->setEnabled(enabled);
    // The end edit is only ever disabled here; loadEndTime enables it when both checkboxes allow,
    // so it must run after this.
    if (!enabled)
        endDateTimeEdit->setEnabled(false);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(seconds);
    // Setting the edit runs selectBeginTime, which moves the end's limits.
    beginDateTimeEdit->setDateTime(stored > now ? stored : now);
    // The time kept is the one shown: a stored time already past would
    // otherwise start a schedule at once although the edit showed now.
    v.beginTime = beginDateTimeEdit->dateTime().toSecsSinceEpoch();
    // Keeps the end at least 120 s after the begin actually shown, whatever the limits were at
    // construction.
    endDateTimeEdit->setMinimumDateTime(beginDateTimeEdit->dateTime().addSecs(kEndAfterBeginSecs));
    settleAutoStop();
}

void SettingDialog::loadEndTime(bool enabled, std::int64_t seconds) {
    v.endTimeEnabled = enabled;
    endTimeCKBox->setChecked(enabled);
    // The end edit is usable only when its own flag is set and loadBeginTime left its checkbox
    // enabled.
    endDateTimeEdit->setEnabled(enabled && endTimeCKBox->isEnabled());
    const QDateTime earliest = beginDateTimeEdit->dateTime().addSecs(kEndAfterBeginSecs);
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(seconds);
    // A stored end before begin + 120 s is raised: begin 10:00:00 and stored 10:01:00 give
    // 10:02:00.
    endDateTimeEdit->setDateTime(stored > earliest ? stored : earliest);
    v.endTime = endDateTimeEdit->dateTime().toSecsSinceEpoch();
    settleAutoStop();
}

void SettingDialog::loadRecordLayered(bool on) {
    v.recordLayered = on;
    layeredwinCKBox->setChecked(on);
}

void SettingDialog::load(const SettingValues& s) {
    // Order matters: the begin time precedes the end time, the camera flag precedes the camera
    // device, and size splitting precedes time splitting, because each later load reads widget
    // state that the earlier one set.
    loadOutputPlace(s.outputMode, s.outputPath, s.settings.rtmpServer);
    loadFileType(int(s.settings.fileType));
    loadFrameRate(s.settings.videoFrameRate);
    loadVideoQuality(s.settings.videoQuality);
    loadUseCamera(s.settings.useCamera);
    loadVideoDev(s.settings.videoDev);
    loadAudioDev(s.settings.audioDev);
    loadShowTask(s.settings.showTask);
    loadWatermark(int(s.settings.waterMarkType), s.settings.textWaterMark, s.settings.picWaterMark);
    loadKeys(s.settings.keys);
    loadUpdateCheck(s.settings.checkUpdate, s.settings.checkBeta);
    loadPicUseWater(s.settings.picUseWater);
    loadSplitBySize(s.settings.splitBySize, s.settings.maxSingleFileSize);
    loadSplitByTime(s.settings.splitByTime, s.settings.maxSingleFileTime);
    loadReachTimeStop(s.settings.reachTimeStop);
    loadBeginTime(s.beginTimeEnabled, s.beginTime);
    loadEndTime(s.endTimeEnabled, s.endTime);
    loadRecordLayered(s.recordLayered);
    loadEvidence(s.settings.pdfSummary, s.settings.pdfThumbnailSeconds, s.settings.signingKey,
                 s.settings.timestampServer);
}

}  // namespace tavrisk
