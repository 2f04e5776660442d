// The dialog's four pages: every control with its name, place and text.
#include "ui/SettingDialog.h"

#include "app/DataDirectory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace tavrisk {
namespace {

const char* const kPlainStyle = "font-size:12px;";
const char* const kRedStyle = "font-size:12px;color:red;";
const char* const kHeadingStyle = "font-size:12px;font-weight:bold;";

// A control with its object name, place and style sheet.
template <typename W>
W* named(QWidget* parent, const char* name, QRect geometry, const char* style = kPlainStyle) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    if (style)
        w->setStyleSheet(QString::fromUtf8(style));
    return w;
}

// The same, for controls that carry a text.
template <typename W>
W* make(QWidget* parent, const char* name, QRect geometry, const char* text = nullptr,
        const char* style = kPlainStyle) {
    W* w = named<W>(parent, name, geometry, style);
    if (text)
        w->setText(QString::fromUtf8(text));
    return w;
}

QWidget* makePage(QTabWidget* tabs, const char* name, const char* title) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    tabs->addTab(page, QString::fromUtf8(title));
    return page;
}

QFrame* makeLine(QWidget* parent, const char* name, QRect geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(geometry);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setStyleSheet(QString::fromUtf8(kPlainStyle));
    return frame;
}

QSpinBox* makeSpinBox(QWidget* parent, const char* name, QRect geometry, int low, int high, int step,
                      const char* suffix) {
    auto* box = named<QSpinBox>(parent, name, geometry);
    box->setRange(low, high);
    box->setSingleStep(step);
    if (suffix)
        box->setSuffix(QString::fromUtf8(suffix));
    return box;
}

void makeBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(75);
    label->setFont(font);
}

}  // namespace

void SettingDialog::buildWindow() {
    setObjectName(QStringLiteral("SettingDialog"));
    setWindowTitle(QString::fromUtf8("设置"));
    setFixedSize(372, 479);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    tabWidget = named<QTabWidget>(this, "tabWidget", {0, 0, 400, 431});
    buildFilePage();
    buildMediaPage();
    buildHotkeyPage();
    buildAboutPage();
    tabWidget->setCurrentIndex(0);

    buttonBox = named<QDialogButtonBox>(this, "buttonBox", {200, 440, 161, 32});
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    helpBtn = make<QPushButton>(this, "helpBtn", {10, 445, 71, 21}, "帮助");
}

void SettingDialog::buildFilePage() {
    QWidget* page = makePage(tabWidget, "tab", "基础设置");
    fileLabel = make<QLabel>(page, "fileLabel", {20, 25, 61, 16}, "保存位置：");
    localRDBtn = make<QRadioButton>(page, "localRDBtn", {100, 25, 61, 16}, "本地", nullptr);
    rtmpRDBtn = make<QRadioButton>(page, "rtmpRDBtn", {190, 25, 89, 16}, "rtmp服务器", nullptr);
    outputGroup = new QButtonGroup(this);
    outputGroup->addButton(localRDBtn, 0);
    outputGroup->addButton(rtmpRDBtn, 1);
    fileLineEdit = named<QLineEdit>(page, "fileLineEdit", {20, 55, 301, 20});
    fileBtn = make<QToolButton>(page, "fileBtn", {330, 60, 21, 16}, "...");
    fileBtn->setToolTip(QString::fromUtf8("选择保存路径"));

    fileFormatLB = make<QLabel>(page, "fileFormatLB", {20, 90, 61, 16}, "输出格式：");
    mkvRdBtn = make<QRadioButton>(page, "mkvRdBtn", {100, 90, 51, 16}, "MKV");
    mp4RdBtn = make<QRadioButton>(page, "mp4RdBtn", {190, 90, 51, 16}, "MP4");
    flvRdBtn = make<QRadioButton>(page, "flvRdBtn", {280, 90, 51, 16}, "FLV");
    formatGroup = new QButtonGroup(this);
    formatGroup->addButton(mkvRdBtn, 0);
    formatGroup->addButton(mp4RdBtn, 1);
    formatGroup->addButton(flvRdBtn, 2);
    warnLabel = make<QLabel>(page, "warnLabel", {85, 110, 271, 20}, "系统蓝屏等情况会导致MP4格式视频损坏,无法播放",
                             kRedStyle);

    limitSizeCKBox = make<QCheckBox>(page, "limitSizeCKBox", {20, 145, 111, 16}, "按大小切割视频，");
    limitFileLB = make<QLabel>(page, "limitFileLB", {135, 145, 111, 16}, "单个文件大小最大：");
    maxSizeSPBox = makeSpinBox(page, "maxSizeSPBox", {245, 140, 76, 22}, 2, 102400, 100, " MB");
    limitTimeCKBox = make<QCheckBox>(page, "limitTimeCKBox", {20, 180, 111, 16}, "按时长切割视频，");
    limitTimeLB = make<QLabel>(page, "limitTimeLB", {135, 180, 111, 16}, "单个文件时长最长：");
    maxTimeSPBox = makeSpinBox(page, "maxTimeSPBox", {245, 175, 76, 22}, 1, 720, 1, " 小时");
    reachTimeCKBox = make<QCheckBox>(page, "reachTimeCKBox", {150, 205, 181, 21}, "到达指定时长后自动停止录制");
    line_2 = makeLine(page, "line_2", {10, 245, 341, 16});

    beginTimeCKBox = make<QCheckBox>(page, "beginTimeCKBox", {20, 265, 101, 16}, "设置定时任务");
    beginTimeLB = make<QLabel>(page, "beginTimeLB", {40, 295, 81, 16}, "   开始时间：");
    beginDateTimeEdit = named<QDateTimeEdit>(page, "beginDateTimeEdit", {120, 290, 206, 22});
    endTimeCKBox = make<QCheckBox>(page, "endTimeCKBox", {40, 330, 81, 20}, "结束时间：");
    endDateTimeEdit = named<QDateTimeEdit>(page, "endDateTimeEdit", {120, 325, 206, 22});
    betaCKBox = make<QCheckBox>(page, "betaCKBox", {20, 380, 101, 16}, "体验Beta版本");
    updateCKBox = make<QCheckBox>(page, "updateCKBox", {135, 380, 101, 16}, "自动检查更新");
}

void SettingDialog::buildMediaPage() {
    QWidget* page = makePage(tabWidget, "basic", "音/视频设置");
    videoLabel = make<QLabel>(page, "videoLabel", {20, 30, 71, 16}, "视频设置", kHeadingStyle);
    makeBold(videoLabel);
    framerateLabel = make<QLabel>(page, "framerateLabel", {20, 60, 41, 21}, "帧率：");
    frameRateComboBox = named<QComboBox>(page, "frameRateComboBox", {60, 60, 69, 22});
    qualityLB = make<QLabel>(page, "qualityLB", {225, 60, 41, 21}, "质量：");
    videoQuantity = makeSpinBox(page, "videoQuantity", {265, 60, 42, 22}, 1, 100, 1, nullptr);

    nonewkRdBtn = make<QRadioButton>(page, "nonewkRdBtn", {20, 100, 89, 16}, "无水印");
    textwkRdBtn = make<QRadioButton>(page, "textwkRdBtn", {115, 100, 89, 16}, "文字水印");
    picwkRdBtn = make<QRadioButton>(page, "picwkRdBtn", {225, 100, 89, 16}, "图片水印");
    watermarkGroup = new QButtonGroup(this);
    watermarkGroup->addButton(nonewkRdBtn, 0);
    watermarkGroup->addButton(textwkRdBtn, 1);
    watermarkGroup->addButton(picwkRdBtn, 2);
    markLineEdit = named<QLineEdit>(page, "markLineEdit", {20, 125, 311, 20});
    picSelectBtn = make<QToolButton>(page, "picSelectBtn", {340, 130, 21, 16}, "...");
    picSelectBtn->setToolTip(QString::fromUtf8("选择图片水印路径"));
    picwkCKBox = make<QCheckBox>(page, "picwkCKBox", {215, 150, 121, 20}, "截图时使用该水印");

    addCameraCKBox = make<QCheckBox>(page, "addCameraCKBox", {20, 190, 91, 16}, "添加摄像头");
    videoDevCBX = named<QComboBox>(page, "videoDevCBX", {110, 185, 221, 22});
    cameraLabel = make<QLabel>(page, "cameraLabel", {110, 210, 231, 16}, "点击确定后可以调整摄像头窗口大小和位置",
                               kRedStyle);
    showTaskBtn = make<QCheckBox>(page, "showTaskBtn", {20, 220, 81, 16}, "录制任务栏");
    layeredwinCKBox = make<QCheckBox>(page, "layeredwinCKBox", {20, 250, 361, 16},
                                      "录制分层窗口(仅windows 7系统录制时QQ等窗口需要勾选)");
    line = makeLine(page, "line", {10, 280, 351, 20});
    audioLabel = make<QLabel>(page, "audioLabel", {20, 300, 71, 16}, "音频设置", kHeadingStyle);
    makeBold(audioLabel);
    audioDevCBX = named<QComboBox>(page, "audioDevCBX", {20, 330, 311, 25});
}

void SettingDialog::buildHotkeyPage() {
    QWidget* page = makePage(tabWidget, "hotkey", "快捷键设置");
    shortcutSetLB = make<QLabel>(page, "shortcutSetLB", {20, 40, 71, 16}, "快捷键设置", kHeadingStyle);
    makeBold(shortcutSetLB);
    struct RowSpec {
        const char* label;
        const char* labelText;
        const char* field;
        const char* info;
        const char* defaultText;
    };
    const RowSpec specs[5] = {
        {"shootKeyLabel", "截图", "keyLineEdit", "keyInfoLabel", "Ctrl + Alt + X"},
        {"stopKeyLabel", "停止录制", "stopEdit", "stopKeyInfoLabel", "Ctrl + Alt + T"},
        {"regKeyLabel", "区域录制", "regionEdit", "regKeyInfoLabel", "Ctrl + Alt + Q"},
        {"screen1KeyLabel", screens >= 2 ? "录制屏幕1" : "录制整块屏幕", "screen1Edit", "screen1KeyInfoLabel",
         "Ctrl + Alt + 1"},
        {"screen2KeyLabel", "录制屏幕2", "screen2Edit", "screen2KeyInfoLabel", "Ctrl + Alt + 2"},
    };
    for (int i = 0; i < 5; ++i) {
        const int y = 70 + 40 * i;
        HotkeyRow& row = rows[i];
        row.name = make<QLabel>(page, specs[i].label, {20, y, 71, 16}, specs[i].labelText);
        row.field = named<QLineEdit>(page, specs[i].field, {100, y, 141, 20});
        row.info = make<QLabel>(page, specs[i].info, {250, y, 111, i == 0 ? 16 : 21}, "直接按键盘进行设置");
        row.defaultText = QString::fromLatin1(specs[i].defaultText);
    }
}

void SettingDialog::buildAboutPage() {
    QWidget* page = makePage(tabWidget, "about", "关 于");
    auto* name = make<QLabel>(page, "nameLabel", {120, 20, 141, 31}, "Tavrisk", "font-size:16px;font-weight:bold;");
    makeBold(name);
    // Wider than the 111 pixels first drawn for it: the free CJK font used
    // here is wider than the Windows one, and cut off the version's last digit.
    make<QLabel>(page, "versionLB", {120, 55, 141, 21})
        ->setText(QString::fromUtf8("版本号：") + QString::fromLatin1(programVersion));
    auto* picture = make<QLabel>(page, "wxLabel", {110, 110, 158, 158}, nullptr, nullptr);
    picture->setPixmap(QPixmap(QStringLiteral(":/new/icon/res/vx.png"))
                           .scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto* scan = make<QLabel>(page, "qrcodeLB", {111, 270, 158, 31}, "微信公众号 扫码关注", "font-size:16px;");
    scan->setAlignment(Qt::AlignCenter);
    auto* notice = make<QLabel>(page, "noticeLabel", {0, 350, 371, 41},
                                "本软件录制的内容仅供合法取证使用，\n请遵守当地法律法规。",
                                "font-size:14px;font-weight:bold;");
    notice->setAlignment(Qt::AlignCenter);
    makeBold(notice);
}

}  // namespace tavrisk
