// The settings dialog: four pages that edit a private copy of how
// recordings are made, checked and handed back only when the user confirms.
// The hotkeys are the exception: confirming re-registers them at once,
// since only a registration tells whether a combination is free.
#pragma once

#include "ui/SettingValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLayout;
class QMargins;
class QScreen;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tavrisk {

class CameraPreview;
class HotkeyRegistry;
class InformationBox;

// The devices offered in the two lists; by default the process-wide lists
// made at start-up.
struct DeviceChoices {
    QList<QByteArray> audio;    // sound entries as shown
    QList<QByteArray> cameras;  // camera names
    // The start-up check has not listed the devices yet: a stored device
    // missing from the lists may well be there, and stays chosen.
    bool pending = false;
    static DeviceChoices current();
};

class SettingDialog : public QDialog {
    Q_OBJECT
public:
    // `registry` and `camera` may be null (nothing to register or show).
    SettingDialog(int screenCount, HotkeyRegistry* registry, CameraPreview* camera, QWidget* parent = nullptr,
                  DeviceChoices devices = DeviceChoices::current());
    ~SettingDialog() override;

    // The load operations, in the order the main window runs them; each
    // stores the value and puts the widgets in the matching state.
    void loadOutputPlace(OutputMode mode, const QString& path, const QString& address);
    void loadFileType(int type);
    void loadFrameRate(int rate);
    void loadVideoQuality(int quality);
    void loadUseCamera(bool on);
    void loadVideoDev(const QString& name);
    void loadAudioDev(const QString& entry);
    void loadShowTask(bool on);
    void loadWatermark(int type, const QString& text, const QString& picture);
    void loadKeys(const HotkeyLists& keys);
    void loadUpdateCheck(bool checkUpdate, bool checkBeta);
    void loadPicUseWater(bool on);
    void loadSplitBySize(bool on, int megabytes);
    void loadSplitByTime(bool on, int hours);
    void loadReachTimeStop(bool on);
    void loadBeginTime(bool enabled, std::int64_t seconds);
    void loadEndTime(bool enabled, std::int64_t seconds);
    void loadRecordLayered(bool on);
    // What makes a file recording's evidence: the summary, the key that signs
    // and the time-stamping server.
    void loadEvidence(bool pdfSummary, int thumbnailSeconds, const QString& signingKey, const QString& timestampServer);
    // All nineteen in order.
    void load(const SettingValues& values);

    const SettingValues& values() const { return v; }
    int screenCount() const { return screens; }

    // The lists as the finished device check has them.  What the boxes show
    // stays chosen (the stored device, or what the user picked meanwhile)
    // when it is listed; a device that is not is gone.
    void refreshDevices(const DeviceChoices& devices);

    // Replaces the boxes the confirmation shows (tests, unattended runs).
    void setInformationBox(std::unique_ptr<InformationBox> box);

    // The check behind "确定": re-registers the hotkeys, checks the
    // watermark picture, the output folder, the signing key, the
    // time-stamping server and the RTMP address, and accepts
    // the dialog only when all passed.
    void confirm();

public slots:
    void selectFrameRate(const QString& text);
    void selectVideoQuantity(int value);
    void selectAudioDev(const QString& text);
    void selectVideoDev(const QString& text);
    void checkTask(bool checked);
    void checkAutoUpdate(bool checked);
    void checkBetaUpdate(bool checked);
    void checkPicUseWater(bool checked);
    void checkSplitBySize(bool checked);
    void checkSplitByTime(bool checked);
    void selectMaxSingleFileSize(int value);
    void selectMaxSingleFileTime(int value);
    void checkReachTimeStop(bool checked);
    void checkBeginTime(bool checked);
    void checkEndTime(bool checked);
    void selectBeginTime(const QDateTime& datetime);
    void selectEndTime(const QDateTime& datetime);
    void checkRecordLayeredWin(bool checked);
    void checkPdfSummary(bool checked);
    void selectPdfThumbnailSeconds(int value);
    void updateFileName(tavrisk::FileType type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Sized again for what the loads put in its lists.
    void showEvent(QShowEvent* event) override;

private:
    struct HotkeyRow {
        QLabel* name = nullptr;
        QLineEdit* field = nullptr;
        QLabel* info = nullptr;
        QString defaultText;
    };

    // Pages and the lists in them.
    void buildWindow();
    void fixSize();
    void buildFilePage();
    void buildMediaPage();
    void buildHotkeyPage();
    void buildAboutPage();
    QLayout* buildEvidenceGroup(QWidget* page);
    QSize fittedSize(const QSize& wanted) const;
    QScreen* monitor() const;
    QMargins frameAround() const;
    QRect roomOnMonitor() const;
    void fillLists(const DeviceChoices& devices);
    void fillDeviceLists(const DeviceChoices& devices);
    void setInitialState();
    void connectControls();
    void connectHotkeyFields();
    void fillFrameRates();

    // The switches several controls share.
    void switchOutputPlace(OutputMode mode, QString path, QString address);
    void switchWatermark(int type, QString text, QString picture);
    void switchCamera(bool on);
    void settleAutoStop();
    void chooseOutputFile();
    QString chooserStart() const;
    bool offerToCreateFolder(const QString& folder);
    void keepUnlistedDevice(QComboBox* box, const QString& name);
    void choosePicture();
    void followFileText(const QString& text);
    void followMarkText(const QString& text);
    void openManual();
    void chooseSigningKey();
    void connectEvidenceControls();

    // Hotkey capture.
    const HotkeyRow* rowOf(QObject* field) const;
    bool hotkeyEvent(const HotkeyRow& row, QEvent* event);
    void hotkeyPress(const HotkeyRow& row, QKeyEvent* event);
    void hotkeyRelease(const HotkeyRow& row, QKeyEvent* event);
    bool frameRatePress(QEvent* event);

    // Confirmation steps; each returns false when its check failed.
    bool registerHotkeys();
    bool registerRow(int slot, const HotkeyRow& row, KeyList& keys, const char* message);
    // A Wayland session lets no program claim keys system-wide: every row
    // fails there.  The user is told at the first confirmation; a second one
    // goes through, since no other keys would do better.
    bool hotkeysUnavailableTold = false;
    bool checkPicture();
    bool checkOutputFolder();
    bool checkRtmpAddress();
    bool checkSigningKey();
    bool checkTimestampServer();
    void tell(int page, QWidget* focus, const char* title, const char* text);

    SettingValues v;
    const int screens;
    HotkeyRegistry* registry;
    CameraPreview* camera;
    std::unique_ptr<InformationBox> informationBox;
    QString keyPrefix;
    bool freshCapture = false;

    // The widgets, by their object names.
    QTabWidget* tabWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QPushButton* helpBtn = nullptr;
    QButtonGroup* outputGroup = nullptr;
    QButtonGroup* formatGroup = nullptr;
    QButtonGroup* watermarkGroup = nullptr;

    QLabel* fileLabel = nullptr;
    QRadioButton* localRDBtn = nullptr;
    QRadioButton* rtmpRDBtn = nullptr;
    QLineEdit* fileLineEdit = nullptr;
    QToolButton* fileBtn = nullptr;
    QLabel* fileFormatLB = nullptr;
    QRadioButton* mkvRdBtn = nullptr;
    QRadioButton* mp4RdBtn = nullptr;
    QRadioButton* flvRdBtn = nullptr;
    QLabel* warnLabel = nullptr;
    QCheckBox* limitSizeCKBox = nullptr;
    QLabel* limitFileLB = nullptr;
    QSpinBox* maxSizeSPBox = nullptr;
    QCheckBox* limitTimeCKBox = nullptr;
    QLabel* limitTimeLB = nullptr;
    QSpinBox* maxTimeSPBox = nullptr;
    QCheckBox* reachTimeCKBox = nullptr;
    QFrame* line_2 = nullptr;
    QCheckBox* beginTimeCKBox = nullptr;
    QLabel* beginTimeLB = nullptr;
    QDateTimeEdit* beginDateTimeEdit = nullptr;
    QCheckBox* endTimeCKBox = nullptr;
    QDateTimeEdit* endDateTimeEdit = nullptr;
    QCheckBox* betaCKBox = nullptr;
    QCheckBox* updateCKBox = nullptr;
    QFrame* line_3 = nullptr;
    QCheckBox* pdfSummaryCKBox = nullptr;
    QLabel* pdfThumbLB = nullptr;
    QSpinBox* pdfThumbSPBox = nullptr;
    QLabel* signingKeyLB = nullptr;
    QLineEdit* signingKeyLineEdit = nullptr;
    QToolButton* signingKeyBtn = nullptr;
    QLabel* timestampLB = nullptr;
    QLineEdit* timestampLineEdit = nullptr;

    QLabel* videoLabel = nullptr;
    QLabel* framerateLabel = nullptr;
    QComboBox* frameRateComboBox = nullptr;
    QLabel* qualityLB = nullptr;
    QSpinBox* videoQuantity = nullptr;
    QRadioButton* nonewkRdBtn = nullptr;
    QRadioButton* textwkRdBtn = nullptr;
    QRadioButton* picwkRdBtn = nullptr;
    QLineEdit* markLineEdit = nullptr;
    QToolButton* picSelectBtn = nullptr;
    QCheckBox* picwkCKBox = nullptr;
    QCheckBox* addCameraCKBox = nullptr;
    QComboBox* videoDevCBX = nullptr;
    QLabel* cameraLabel = nullptr;
    QCheckBox* showTaskBtn = nullptr;
    QCheckBox* layeredwinCKBox = nullptr;
    QFrame* line = nullptr;
    QLabel* audioLabel = nullptr;
    QComboBox* audioDevCBX = nullptr;

    QLabel* shortcutSetLB = nullptr;
    HotkeyRow rows[5];  // screenshot, stop, region, screen 1, screen 2
    bool noCamera = false;
    bool devicesPending = false;
};

}  // namespace tavrisk
