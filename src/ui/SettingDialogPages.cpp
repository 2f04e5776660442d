// The dialog's four pages: every control with its name, text and style, and
// the layouts that place them.  Places come from layouts and the fonts'
// metrics, never from fixed pixels, so that no text is cut at any scale or
// font resolution.
#include "ui/SettingDialog.h"

#include "app/RecordRanges.h"
#include "base/DataDirectory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrisk {
namespace {

// Each control gets one of these sheets through named. Because font size and weight come from
// style sheets, the final text sizes are known only after polishing, which fixSize does before it
// measures anything.
const char* const kPlainStyle = "font-size:12px;";
const char* const kRedStyle = "font-size:12px;color:red;";
const char* const kHeadingStyle = "font-size:12px;font-weight:bold;";

// The size the dialog was drawn at: it never gets smaller than this, only
// larger where its texts need more room.
constexpr QSize kLeastSize(372, 479);
// The picture label is fixed at this side in both directions, and the pixmap is scaled to that
// square with its aspect ratio ignored.
constexpr int kPicture = 158;  // the QR picture's side
// Also used for the page margins, for the hotkey grid's row spacing, and, halved, for the gaps
// between groups on a page.
constexpr int kIndent = 20;    // controls that belong to the row above

// A control with its object name and style sheet.
template <typename W>
W* named(QWidget* parent, const char* name, const char* style = kPlainStyle) {
    // The parent owns the control, so it is deleted with its page. A null style leaves the control
    // without a sheet of its own, as the output radio buttons and the QR picture are made.
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (style)
        w->setStyleSheet(QString::fromUtf8(style));
    return w;
}

// The same, for controls that carry a text.
template <typename W>
W* make(QWidget* parent, const char* name, const char* text = nullptr, const char* style = kPlainStyle) {
    W* w = named<W>(parent, name, style);
    // A null text leaves the text unset; the version label is made this way and gets its text
    // afterwards.
    if (text)
        w->setText(QString::fromUtf8(text));
    return w;
}

// A scroll area as large as its page wants to be: Qt's own caps its wish
// at 24 lines of text, less than a page here.
class PageArea : public QScrollArea {
public:
    // Twice frameWidth is added in each direction, one frame on each side, so the layout asks for
    // the whole page. fittedSize later caps the dialog to the monitor, and the area scrolls what
    // no longer fits.
    QSize sizeHint() const override {
        const int f = 2 * frameWidth();
        return (widget() ? widget()->sizeHint() : QSize()) + QSize(f, f);
    }
};

// Each page scrolls inside its tab, so that on a monitor too small for the
// whole dialog (a small panel at a high scale) every field stays within
// reach while the buttons below stay in view.  Where the dialog fits, the
// area is as large as the page and shows no bars.
QWidget* makePage(QTabWidget* tabs, const char* name, const char* title) {
    // The page starts without a parent; setWidget gives it to the area, and addTab gives the area
    // to the tab widget, which then owns both.
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* area = new PageArea;
    area->setObjectName(QString::fromLatin1(name) + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // The page is stretched to fill the viewport, so the stretch items in its layout take up the
    // spare height when the dialog is larger than the page.
    area->setWidgetResizable(true);
    area->setWidget(page);
    // The tab's own pane shows through, as it did behind a bare page.
    page->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    tabs->addTab(area, QString::fromUtf8(title));
    return page;
}

QFrame* makeLine(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setStyleSheet(QString::fromUtf8(kPlainStyle));
    return frame;
}

// For example, maxSizeSPBox takes 2 to 102400 in steps of 100 with " MB". fitSpinBox later
// measures "102400 MB" as its widest text.
QSpinBox* makeSpinBox(QWidget* parent, const char* name, int low, int high, int step, const char* suffix) {
    auto* box = named<QSpinBox>(parent, name);
    box->setRange(low, high);
    box->setSingleStep(step);
    if (suffix)
        box->setSuffix(QString::fromUtf8(suffix));
    return box;
}

// The font is made bold in addition to the sheet's font-weight, so a heading stays bold in both
// the widget font and the style sheet.
void makeBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(QFont::Bold);
    label->setFont(font);
}

// A notice that comes and goes keeps its room, so that the page does not
// jump under the user's pointer.
void keepRoomWhenHidden(QWidget* w) {
    // Applied to the MP4 warning, the picture button, the camera notice and the hotkey info
    // labels, whose visibility the slots and the focus events switch.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

// Widgets side by side, left-aligned, with an optional left indent.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int indent = 0) {
    // The closing stretch takes all spare width, so the widgets stay packed at the left. The
    // layout has no parent until addLayout takes it.
    auto* layout = new QHBoxLayout;
    if (indent)
        layout->addSpacing(indent);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

// What a spin box's frame and buttons take from its width.  Its own size
// hint counts the buttons at their usual size, but at a high font
// resolution the style makes them larger and the value's room smaller.
int spinBoxChrome(const QAbstractSpinBox* box) {
    // The style lays the control out in a rectangle this wide, and whatever the edit field does
    // not get is chrome. For example, an edit field of 960 gives 40.
    constexpr int kWide = 1000;
    const QRect frame(0, 0, kWide, box->sizeHint().height());
    auto* date = qobject_cast<const QDateTimeEdit*>(box);
    // A date edit with a calendar popup is drawn as an editable combo box, so its edit field is
    // measured the combo box way.
    if (date && date->calendarPopup()) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = frame;
        option.editable = true;
        option.frame = box->hasFrame();
        return kWide - box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    }
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = frame;
    option.buttonSymbols = box->buttonSymbols();
    // All four sub-controls are listed so that the style places the buttons and frame before it
    // reports the edit field's remaining width.
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                         QStyle::SC_SpinBoxDown;
    option.frame = box->hasFrame();
    return kWide - box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box).width();
}

// Wide enough for its widest value: a number box's largest, a date's own.
void fitSpinBox(QAbstractSpinBox* box) {
    // A date edit is measured by the text it shows now. A number box is measured by its prefix,
    // its maximum and its suffix.
    QString widest = box->text();
    if (auto* number = qobject_cast<QSpinBox*>(box))
        widest = number->prefix() + QString::number(number->maximum()) + number->suffix();
    constexpr int kTextMargins = 6;  // the line edit's, both sides
    const int need = box->fontMetrics().horizontalAdvance(widest) + kTextMargins + spinBoxChrome(box);
    // The box is never made narrower than Qt's own hint. For example, with a hint of 80 and a text
    // 60 wide plus 6 plus 30 of chrome, the need is 96, and 96 is the minimum width.
    box->setMinimumWidth(qMax(box->sizeHint().width(), need));
}

// The margins are 20 on the left, top and right, and 10 at the bottom, where the dialog's buttons
// follow.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(kIndent, kIndent, kIndent, kIndent / 2);
    return layout;
}

}  // namespace

// The pages are added in this order, so the hotkey page is tab index 2, the index that kHotkeyPage
// uses when a conflict is reported. Reordering these calls moves that page.
void SettingDialog::buildWindow() {
    setObjectName(QStringLiteral("SettingDialog"));
    setWindowTitle(QString::fromUtf8("设置"));
    // This removes the title bar's context help button, which the dialog does not use.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    tabWidget = named<QTabWidget>(this, "tabWidget");
    buildFilePage();
    buildMediaPage();
    buildHotkeyPage();
    buildAboutPage();
    tabWidget->setCurrentIndex(0);

    buttonBox = named<QDialogButtonBox>(this, "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    helpBtn = make<QPushButton>(this, "helpBtn", "帮助");

    auto* layout = new QVBoxLayout(this);
    // There is no left or top margin, so the tab widget reaches the edges. The button row gets its
    // own 10 on the left to match the 10 on the right.
    layout->setContentsMargins(0, 0, 10, 8);
    // The stretch of 1 gives the tab widget all spare height, which keeps the buttons at the
    // bottom.
    layout->addWidget(tabWidget, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 0, 0);
    buttons->addWidget(helpBtn);
    buttons->addStretch(1);
    buttons->addWidget(buttonBox);
    layout->addLayout(buttons);
}

// Not resizable, as it was drawn; but as large as its texts need, which
// the style sheets' fonts decide only once they are applied, and no larger
// than the monitor it opens on.
void SettingDialog::fixSize() {
    // Every child is polished so that its style sheet font is in effect before fitSpinBox reads
    // font metrics and the layout computes its hints.
    ensurePolished();
    for (QWidget* w : findChildren<QWidget*>())
        w->ensurePolished();
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        fitSpinBox(box);
    // Activating the layout first makes totalSizeHint reflect the minimum widths just set on the
    // spin boxes.
    layout()->activate();
    // For example, a hint of 350×520 becomes 372×520. fittedSize then caps this to the monitor,
    // adding a scroll bar's width if the height is cut. The fixed size makes the dialog not
    // resizable.
    setFixedSize(fittedSize(layout()->totalSizeHint().expandedTo(kLeastSize)));
}

void SettingDialog::showEvent(QShowEvent* event) {
    // The size is fitted again at every showing, so that it follows the monitor the dialog opens
    // on and, after the first show, the real window frame.
    fixSize();
    QDialog::showEvent(event);
}

void SettingDialog::buildFilePage() {
    QWidget* page = makePage(tabWidget, "tab", "基础设置");
    fileLabel = make<QLabel>(page, "fileLabel", "保存位置：");
    localRDBtn = make<QRadioButton>(page, "localRDBtn", "本地", nullptr);
    rtmpRDBtn = make<QRadioButton>(page, "rtmpRDBtn", "rtmp服务器", nullptr);
    // The group makes the two buttons exclusive although they sit in separate grid cells. The ids
    // 0 and 1 stand for local and rtmp.
    outputGroup = new QButtonGroup(this);
    outputGroup->addButton(localRDBtn, 0);
    outputGroup->addButton(rtmpRDBtn, 1);
    fileLineEdit = named<QLineEdit>(page, "fileLineEdit");
    fileBtn = make<QToolButton>(page, "fileBtn", "...");
    fileBtn->setToolTip(QString::fromUtf8("选择保存路径"));

    fileFormatLB = make<QLabel>(page, "fileFormatLB", "输出格式：");
    mkvRdBtn = make<QRadioButton>(page, "mkvRdBtn", "MKV");
    mp4RdBtn = make<QRadioButton>(page, "mp4RdBtn", "MP4");
    flvRdBtn = make<QRadioButton>(page, "flvRdBtn", "FLV");
    // The ids 0, 1 and 2 follow the buttons' order: MKV, MP4, FLV.
    formatGroup = new QButtonGroup(this);
    formatGroup->addButton(mkvRdBtn, 0);
    formatGroup->addButton(mp4RdBtn, 1);
    formatGroup->addButton(flvRdBtn, 2);
    warnLabel = make<QLabel>(page, "warnLabel", "系统蓝屏等情况会导致MP4格式视频损坏,无法播放", kRedStyle);
    keepRoomWhenHidden(warnLabel);

    limitSizeCKBox = make<QCheckBox>(page, "limitSizeCKBox", "按大小切割视频，");
    limitFileLB = make<QLabel>(page, "limitFileLB", "单个文件大小最大：");
    maxSizeSPBox = makeSpinBox(page, "maxSizeSPBox", 2, 102400, 100, " MB");
    limitTimeCKBox = make<QCheckBox>(page, "limitTimeCKBox", "按时长切割视频，");
    limitTimeLB = make<QLabel>(page, "limitTimeLB", "单个文件时长最长：");
    maxTimeSPBox = makeSpinBox(page, "maxTimeSPBox", 1, 720, 1, " 小时");
    reachTimeCKBox = make<QCheckBox>(page, "reachTimeCKBox", "到达指定时长后自动停止录制");
    line_2 = makeLine(page, "line_2");
    line_3 = makeLine(page, "line_3");

    beginTimeCKBox = make<QCheckBox>(page, "beginTimeCKBox", "设置定时任务");
    beginTimeLB = make<QLabel>(page, "beginTimeLB", "   开始时间：");
    beginDateTimeEdit = named<QDateTimeEdit>(page, "beginDateTimeEdit");
    endTimeCKBox = make<QCheckBox>(page, "endTimeCKBox", "结束时间：");
    endDateTimeEdit = named<QDateTimeEdit>(page, "endDateTimeEdit");
    betaCKBox = make<QCheckBox>(page, "betaCKBox", "体验Beta版本");
    updateCKBox = make<QCheckBox>(page, "updateCKBox", "自动检查更新");

    auto* output = new QGridLayout;
    output->addWidget(fileLabel, 0, 0);
    output->addWidget(localRDBtn, 0, 1);
    output->addWidget(rtmpRDBtn, 0, 2, 1, 2);
    auto* path = new QHBoxLayout;
    path->addWidget(fileLineEdit, 1);
    path->addWidget(fileBtn);
    // The path field and its button span all four columns, under both the labels and the radio
    // buttons.
    output->addLayout(path, 1, 0, 1, 4);
    output->addWidget(fileFormatLB, 2, 0);
    output->addWidget(mkvRdBtn, 2, 1);
    output->addWidget(mp4RdBtn, 2, 2);
    output->addWidget(flvRdBtn, 2, 3);
    // The warning spans the whole grid and is right-aligned under the format buttons. Its room
    // stays when it is hidden.
    output->addWidget(warnLabel, 3, 0, 1, 4, Qt::AlignRight);
    // Only the last column stretches, so the labels and buttons keep their natural widths at the
    // left.
    output->setColumnStretch(3, 1);

    auto* split = new QGridLayout;
    split->addWidget(limitSizeCKBox, 0, 0);
    split->addWidget(limitFileLB, 0, 1);
    split->addWidget(maxSizeSPBox, 0, 2);
    split->addWidget(limitTimeCKBox, 1, 0);
    split->addWidget(limitTimeLB, 1, 1);
    split->addWidget(maxTimeSPBox, 1, 2);
    // The automatic stop sits under the duration row's label and box, as a part of duration
    // splitting.
    split->addWidget(reachTimeCKBox, 2, 1, 1, 2);
    split->setColumnStretch(3, 1);

    auto* schedule = new QGridLayout;
    schedule->addWidget(beginTimeCKBox, 0, 0, 1, 2);
    schedule->addWidget(beginTimeLB, 1, 0);
    schedule->addWidget(beginDateTimeEdit, 1, 1);
    auto* endBox = new QHBoxLayout;
    // The end checkbox is indented by kIndent, under the begin checkbox, as a control that belongs
    // to the schedule above it.
    endBox->addSpacing(kIndent);
    endBox->addWidget(endTimeCKBox);
    schedule->addLayout(endBox, 2, 0);
    schedule->addWidget(endDateTimeEdit, 2, 1);
    schedule->setColumnStretch(2, 1);

    QVBoxLayout* layout = pageLayout(page);
    layout->addLayout(output);
    layout->addSpacing(kIndent / 2);
    layout->addLayout(split);
    layout->addWidget(line_2);
    layout->addLayout(schedule);
    layout->addWidget(line_3);
    layout->addLayout(buildEvidenceGroup(page));
    // This stretch pushes the update checkboxes to the bottom of the page when there is spare
    // height.
    layout->addStretch(1);
    layout->addLayout(row({betaCKBox, updateCKBox}));
}

// What a file recording's evidence is made with: the summary and the
// seconds between its pictures, the key that signs, the time-stamping
// server.
QLayout* SettingDialog::buildEvidenceGroup(QWidget* page) {
    pdfSummaryCKBox = make<QCheckBox>(page, "pdfSummaryCKBox", "生成PDF证据摘要，");
    pdfThumbLB = make<QLabel>(page, "pdfThumbLB", "截图间隔：");
    pdfThumbSPBox = makeSpinBox(page, "pdfThumbSPBox", kThumbnailSecondsRange.low, kThumbnailSecondsRange.high, 1, " 秒");
    // A spin box shows its special value text when its value equals the minimum, so the range's
    // low value reads as automatic.
    pdfThumbSPBox->setSpecialValueText(QString::fromUtf8("自动"));
    signingKeyLB = make<QLabel>(page, "signingKeyLB", "签名密钥：");
    signingKeyLineEdit = named<QLineEdit>(page, "signingKeyLineEdit");
    signingKeyLineEdit->setPlaceholderText(QString::fromUtf8("留空则使用本软件自己的密钥"));
    signingKeyBtn = make<QToolButton>(page, "signingKeyBtn", "...");
    signingKeyBtn->setToolTip(QString::fromUtf8("选择签名密钥文件"));
    timestampLB = make<QLabel>(page, "timestampLB", "时间戳服务器：");
    timestampLineEdit = named<QLineEdit>(page, "timestampLineEdit");
    timestampLineEdit->setPlaceholderText(QString::fromUtf8("留空则不加时间戳, http://"));

    auto* grid = new QGridLayout;
    grid->addWidget(pdfSummaryCKBox, 0, 0);
    grid->addLayout(row({pdfThumbLB, pdfThumbSPBox}), 0, 1);
    grid->addWidget(signingKeyLB, 1, 0);
    auto* key = new QHBoxLayout;
    key->addWidget(signingKeyLineEdit, 1);
    key->addWidget(signingKeyBtn);
    grid->addLayout(key, 1, 1);
    grid->addWidget(timestampLB, 2, 0);
    grid->addWidget(timestampLineEdit, 2, 1);
    // Column 1 takes the spare width, so the key path and the server field grow with the dialog
    // while the labels do not.
    grid->setColumnStretch(1, 1);
    return grid;
}

void SettingDialog::buildMediaPage() {
    QWidget* page = makePage(tabWidget, "basic", "音/视频设置");
    videoLabel = make<QLabel>(page, "videoLabel", "视频设置", kHeadingStyle);
    makeBold(videoLabel);
    framerateLabel = make<QLabel>(page, "framerateLabel", "帧率：");
    frameRateComboBox = named<QComboBox>(page, "frameRateComboBox");
    // Wide enough for every rate the list can hold, a stored odd one included.
    frameRateComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The combo box keeps room for at least three characters even before its list is filled.
    frameRateComboBox->setMinimumContentsLength(3);
    qualityLB = make<QLabel>(page, "qualityLB", "质量：");
    videoQuantity = makeSpinBox(page, "videoQuantity", 1, 100, 1, nullptr);

    nonewkRdBtn = make<QRadioButton>(page, "nonewkRdBtn", "无水印");
    textwkRdBtn = make<QRadioButton>(page, "textwkRdBtn", "文字水印");
    picwkRdBtn = make<QRadioButton>(page, "picwkRdBtn", "图片水印");
    // The ids match switchWatermark's type argument: 1 is text, 2 is picture, and any other value
    // means no watermark.
    watermarkGroup = new QButtonGroup(this);
    watermarkGroup->addButton(nonewkRdBtn, 0);
    watermarkGroup->addButton(textwkRdBtn, 1);
    watermarkGroup->addButton(picwkRdBtn, 2);
    markLineEdit = named<QLineEdit>(page, "markLineEdit");
    picSelectBtn = make<QToolButton>(page, "picSelectBtn", "...");
    picSelectBtn->setToolTip(QString::fromUtf8("选择图片水印路径"));
    // switchWatermark hides the button for every type but picture. Keeping its room stops the text
    // field from changing width.
    keepRoomWhenHidden(picSelectBtn);
    picwkCKBox = make<QCheckBox>(page, "picwkCKBox", "截图时使用该水印");

    addCameraCKBox = make<QCheckBox>(page, "addCameraCKBox", "添加摄像头");
    videoDevCBX = named<QComboBox>(page, "videoDevCBX");
    videoDevCBX->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cameraLabel = make<QLabel>(page, "cameraLabel", "点击确定后可以调整摄像头窗口大小和位置", kRedStyle);
    keepRoomWhenHidden(cameraLabel);
    showTaskBtn = make<QCheckBox>(page, "showTaskBtn", "录制任务栏");
    layeredwinCKBox =
        make<QCheckBox>(page, "layeredwinCKBox", "录制分层窗口(仅windows 7系统录制时QQ等窗口需要勾选)");
    line = makeLine(page, "line");
    audioLabel = make<QLabel>(page, "audioLabel", "音频设置", kHeadingStyle);
    makeBold(audioLabel);
    audioDevCBX = named<QComboBox>(page, "audioDevCBX");
    audioDevCBX->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* rate = new QHBoxLayout;
    rate->addWidget(framerateLabel);
    rate->addWidget(frameRateComboBox);
    // Two stretches split the spare width, one after the rate and one after the quality.
    rate->addStretch(1);
    rate->addWidget(qualityLB);
    rate->addWidget(videoQuantity);
    rate->addStretch(1);
    auto* mark = new QHBoxLayout;
    mark->addWidget(markLineEdit, 1);
    mark->addWidget(picSelectBtn);
    auto* camera = new QGridLayout;
    camera->addWidget(addCameraCKBox, 0, 0);
    camera->addWidget(videoDevCBX, 0, 1);
    camera->addWidget(cameraLabel, 1, 1);
    camera->setColumnStretch(1, 1);
    auto* sound = new QHBoxLayout;
    sound->addWidget(audioDevCBX, 1);

    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(videoLabel);
    layout->addLayout(rate);
    layout->addLayout(row({nonewkRdBtn, textwkRdBtn, picwkRdBtn}));
    layout->addLayout(mark);
    layout->addWidget(picwkCKBox, 0, Qt::AlignRight);
    layout->addLayout(camera);
    layout->addWidget(showTaskBtn);
    layout->addWidget(layeredwinCKBox);
    layout->addWidget(line);
    layout->addWidget(audioLabel);
    layout->addLayout(sound);
    layout->addStretch(1);
}

void SettingDialog::buildHotkeyPage() {
    QWidget* page = makePage(tabWidget, "hotkey", "快捷键设置");
    shortcutSetLB = make<QLabel>(page, "shortcutSetLB", "快捷键设置", kHeadingStyle);
    makeBold(shortcutSetLB);
    struct RowSpec {
        const char* label;
        const char* labelText;
        const char* field;
        const char* info;
        const char* defaultText;
    };
    // The order of these rows is the order of rows[], of the key lists in loadKeys and of the
    // slots in registerHotkeys. The fourth row's label depends on screens, which must be set
    // before this page is built.
    const RowSpec specs[5] = {
        {"shootKeyLabel", "截图", "keyLineEdit", "keyInfoLabel", "Ctrl + Alt + X"},
        {"stopKeyLabel", "停止录制", "stopEdit", "stopKeyInfoLabel", "Ctrl + Alt + T"},
        {"regKeyLabel", "区域录制", "regionEdit", "regKeyInfoLabel", "Ctrl + Alt + Q"},
        {"screen1KeyLabel", screens >= 2 ? "录制屏幕1" : "录制整块屏幕", "screen1Edit", "screen1KeyInfoLabel",
         "Ctrl + Alt + 1"},
        {"screen2KeyLabel", "录制屏幕2", "screen2Edit", "screen2KeyInfoLabel", "Ctrl + Alt + 2"},
    };
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(kIndent);
    for (int i = 0; i < 5; ++i) {
        // The row's field pointer is how rowOf finds the row in eventFilter. defaultText is what
        // an unfinished or unknown combination is reset to.
        HotkeyRow& r = rows[i];
        r.name = make<QLabel>(page, specs[i].label, specs[i].labelText);
        r.field = named<QLineEdit>(page, specs[i].field);
        r.info = make<QLabel>(page, specs[i].info, "直接按键盘进行设置");
        keepRoomWhenHidden(r.info);
        r.defaultText = QString::fromLatin1(specs[i].defaultText);
        grid->addWidget(r.name, i, 0);
        grid->addWidget(r.field, i, 1);
        grid->addWidget(r.info, i, 2);
    }
    grid->setColumnStretch(3, 1);

    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(shortcutSetLB);
    layout->addSpacing(kIndent / 2);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void SettingDialog::buildAboutPage() {
    QWidget* page = makePage(tabWidget, "about", "关 于");
    auto* name = make<QLabel>(page, "nameLabel", "Tavrisk", "font-size:16px;font-weight:bold;");
    makeBold(name);
    auto* version = make<QLabel>(page, "versionLB");
    version->setText(QString::fromUtf8("版本号：") + QString::fromLatin1(programVersion));
    // The picture label has neither text nor a style sheet. It is only a pixmap holder.
    auto* picture = make<QLabel>(page, "wxLabel", nullptr, nullptr);
    picture->setFixedSize(kPicture, kPicture);
    // The resource pixmap is scaled once to the label's fixed 158 square, with a smooth
    // transformation.
    picture->setPixmap(QPixmap(QStringLiteral(":/new/icon/res/vx.png"))
                           .scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto* scan = make<QLabel>(page, "qrcodeLB", "微信公众号 扫码关注", "font-size:16px;");
    auto* notice = make<QLabel>(page, "noticeLabel", "本软件录制的内容仅供合法取证使用，\n请遵守当地法律法规。",
                                "font-size:14px;font-weight:bold;");
    makeBold(notice);

    QVBoxLayout* layout = pageLayout(page);
    for (QLabel* label : {name, version, picture, scan, notice}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    // The five labels sit at indexes 0 to 4. Inserting a stretch at 4 puts it before the notice,
    // and together with the closing stretch the spare height is split equally above and below the
    // notice.
    layout->insertStretch(4, 1);
    layout->addStretch(1);
}

}  // namespace tavrisk
