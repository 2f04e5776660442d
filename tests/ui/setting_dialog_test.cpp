// The settings dialog as a user meets it on a real X display: its controls,
// how they steer each other, hotkey capture, and the checks behind "确定".
#include "KeyboardInput.h"
#include "TestServices.h"
#include "WidgetTests.h"
#include "base/DataDirectory.h"
#include "platform/GlobalHotkeys.h"
#include "ui/CameraPreview.h"
#include "ui/HotkeyRegistry.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// The sound choices every dialog here is built with. A stored device missing from the list falls
// back to item 0, and item 1 is the entry makeDialog loads.
const QList<QByteArray> kSound = {"不录制声音", "声卡(电脑播放的声音)", "Mic A"};

// The expected texts are UTF-8 literals, so they go through fromUtf8 before they are compared with
// QString values.
QString u(const char* text) { return QString::fromUtf8(text); }

class SettingDialogTest : public ::testing::Test {
protected:
    // One widget display and one scratch folder serve the whole suite; the data directory lies
    // under the scratch folder.
    static void SetUpTestSuite() {
        gui = new test::WidgetDisplay("ui_setting_dialog_test");
        scratch = test::makeScratchDir("setting-dialog");
        setDataDirectory(scratch + "/data/");
    }
    static void TearDownTestSuite() {
        delete gui;
        gui = nullptr;
    }

    // A dialog loaded with the defaults of a first run, writing into scratch.
    std::unique_ptr<SettingDialog> makeDialog(int screens = 2, QList<QByteArray> cameras = {},
                                              CameraPreview* camera = nullptr, HotkeyRegistry* registry = nullptr) {
        // The dialog is made first and receives values only when a test calls load(values), so a
        // test can change values between the two calls. makeDialog resets only the output path,
        // the sound device and the keys. In a loop, any other field an iteration sets stays set
        // for the next iteration unless it is set again.
        auto dialog = std::make_unique<SettingDialog>(screens, registry, camera, nullptr,
                                                      DeviceChoices{kSound, cameras});
        values.outputPath = scratch + "/rec.mkv";
        values.settings.audioDev = u("声卡(电脑播放的声音)");
        // Five combinations in the order of the hotkey page. The rows of kControls show them as
        // Ctrl + Alt + X, T, Q, 1 and 2 for screenshot, stop, region, screen 1 and screen 2.
        values.settings.keys = {{16777249, 16777251, 88}, {16777249, 16777251, 84}, {16777249, 16777251, 81},
                       {16777249, 16777251, 49}, {16777249, 16777251, 50}};
        return dialog;
    }
    template <typename W>
    static W* child(SettingDialog& d, const char* name) {
        // A missing child is reported by name as a non-fatal failure, and findChild's result, null
        // included, is returned as it is.
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Presses "确定" as the user does, answering every box it raises.
    static QStringList pressOk(SettingDialog& d) {
        // The answerer lives only for the click. It answers every message box the confirmation
        // raises and records their texts in the order they came.
        test::MessageBoxAnswerer answerer;
        QPushButton* ok = child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        return answerer.seen;
    }
    // Shown and made the active window, so that focus moves as for a user.
    static void showActive(SettingDialog& d) {
        // No window manager runs: the window takes the X input focus itself
        // once it is mapped.
        d.show();
        // Exposure first, then activation: the key tests set the focus and send keys, and both
        // need the dialog to be the active window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Clicks at (6, 8) near the top-left corner, rather than at the widget's centre, where QTest
    // clicks when no position is given.
    static void click(SettingDialog& d, const char* name) {
        QTest::mouseClick(child<QAbstractButton>(d, name), Qt::LeftButton, {}, QPoint(6, 8));
    }

    // Filled by makeDialog and adjusted by each test before load(). Each test gets a fresh copy,
    // because gtest makes a new fixture object for every test.
    SettingValues values;
    static inline test::WidgetDisplay* gui = nullptr;
    static inline QString scratch;
};

// One expected control: its object name, the page pageOf() must find for it, its text, its exact
// style sheet and its tool tip; empty strings mean none is set.
struct ControlRow {
    const char* name;
    const char* page;  // object name of the tab page it sits on
    const char* text;  // nullptr: none checked
    const char* style;
    const char* toolTip;
};

// Style sheets shared by many rows. They are compared as exact strings, so the order of the
// properties matters.
const char* const kS = "font-size:12px;";
const char* const kRed = "font-size:12px;color:red;";
const char* const kBold = "font-size:12px;font-weight:bold;";

// Walked by EveryControlHasItsNamePlaceTextAndStyle on a dialog loaded with makeDialog's values,
// which is where the hotkey fields' texts come from. Controls placed directly in the dialog give
// SettingDialog as their page.
const ControlRow kControls[] = {
    {"fileLabel", "tab", "保存位置：", kS, ""},
    {"localRDBtn", "tab", "本地", "", ""},
    {"rtmpRDBtn", "tab", "rtmp服务器", "", ""},
    {"fileLineEdit", "tab", nullptr, kS, ""},
    {"fileBtn", "tab", "...", kS, "选择保存路径"},
    {"fileFormatLB", "tab", "输出格式：", kS, ""},
    {"mkvRdBtn", "tab", "MKV", kS, ""},
    {"mp4RdBtn", "tab", "MP4", kS, ""},
    {"flvRdBtn", "tab", "FLV", kS, ""},
    {"warnLabel", "tab", "系统蓝屏等情况会导致MP4格式视频损坏,无法播放", kRed, ""},
    {"limitSizeCKBox", "tab", "按大小切割视频，", kS, ""},
    {"limitFileLB", "tab", "单个文件大小最大：", kS, ""},
    {"maxSizeSPBox", "tab", nullptr, kS, ""},
    {"limitTimeCKBox", "tab", "按时长切割视频，", kS, ""},
    {"limitTimeLB", "tab", "单个文件时长最长：", kS, ""},
    {"maxTimeSPBox", "tab", nullptr, kS, ""},
    {"reachTimeCKBox", "tab", "到达指定时长后自动停止录制", kS, ""},
    {"line_2", "tab", nullptr, kS, ""},
    {"beginTimeCKBox", "tab", "设置定时任务", kS, ""},
    {"beginTimeLB", "tab", "   开始时间：", kS, ""},
    {"beginDateTimeEdit", "tab", nullptr, kS, ""},
    {"endTimeCKBox", "tab", "结束时间：", kS, ""},
    {"endDateTimeEdit", "tab", nullptr, kS, ""},
    {"line_3", "tab", nullptr, kS, ""},
    {"pdfSummaryCKBox", "tab", "生成PDF证据摘要，", kS, ""},
    {"pdfThumbLB", "tab", "截图间隔：", kS, ""},
    {"pdfThumbSPBox", "tab", nullptr, kS, ""},
    {"signingKeyLB", "tab", "签名密钥：", kS, ""},
    {"signingKeyLineEdit", "tab", nullptr, kS, ""},
    {"signingKeyBtn", "tab", "...", kS, "选择签名密钥文件"},
    {"timestampLB", "tab", "时间戳服务器：", kS, ""},
    {"timestampLineEdit", "tab", nullptr, kS, ""},
    {"betaCKBox", "tab", "体验Beta版本", kS, ""},
    {"updateCKBox", "tab", "自动检查更新", kS, ""},
    {"videoLabel", "basic", "视频设置", kBold, ""},
    {"framerateLabel", "basic", "帧率：", kS, ""},
    {"frameRateComboBox", "basic", nullptr, kS, ""},
    {"qualityLB", "basic", "质量：", kS, ""},
    {"videoQuantity", "basic", nullptr, kS, ""},
    {"nonewkRdBtn", "basic", "无水印", kS, ""},
    {"textwkRdBtn", "basic", "文字水印", kS, ""},
    {"picwkRdBtn", "basic", "图片水印", kS, ""},
    {"markLineEdit", "basic", nullptr, kS, ""},
    {"picSelectBtn", "basic", "...", kS, "选择图片水印路径"},
    {"picwkCKBox", "basic", "截图时使用该水印", kS, ""},
    {"addCameraCKBox", "basic", "添加摄像头", kS, ""},
    {"videoDevCBX", "basic", nullptr, kS, ""},
    {"cameraLabel", "basic", "点击确定后可以调整摄像头窗口大小和位置", kRed, ""},
    {"showTaskBtn", "basic", "录制任务栏", kS, ""},
    {"layeredwinCKBox", "basic", "录制分层窗口(仅windows 7系统录制时QQ等窗口需要勾选)", kS, ""},
    {"line", "basic", nullptr, kS, ""},
    {"audioLabel", "basic", "音频设置", kBold, ""},
    {"audioDevCBX", "basic", nullptr, kS, ""},
    {"shortcutSetLB", "hotkey", "快捷键设置", kBold, ""},
    {"shootKeyLabel", "hotkey", "截图", kS, ""},
    {"keyLineEdit", "hotkey", "Ctrl + Alt + X", kS, ""},
    {"keyInfoLabel", "hotkey", "直接按键盘进行设置", kS, ""},
    {"stopKeyLabel", "hotkey", "停止录制", kS, ""},
    {"stopEdit", "hotkey", "Ctrl + Alt + T", kS, ""},
    {"stopKeyInfoLabel", "hotkey", "直接按键盘进行设置", kS, ""},
    {"regKeyLabel", "hotkey", "区域录制", kS, ""},
    {"regionEdit", "hotkey", "Ctrl + Alt + Q", kS, ""},
    {"regKeyInfoLabel", "hotkey", "直接按键盘进行设置", kS, ""},
    {"screen1KeyLabel", "hotkey", "录制屏幕1", kS, ""},
    {"screen1Edit", "hotkey", "Ctrl + Alt + 1", kS, ""},
    {"screen1KeyInfoLabel", "hotkey", "直接按键盘进行设置", kS, ""},
    {"screen2KeyLabel", "hotkey", "录制屏幕2", kS, ""},
    {"screen2Edit", "hotkey", "Ctrl + Alt + 2", kS, ""},
    {"screen2KeyInfoLabel", "hotkey", "直接按键盘进行设置", kS, ""},
    {"nameLabel", "about", "Tavrisk", "font-size:16px;font-weight:bold;", ""},
    {"versionLB", "about", "版本号：1.8.0.1199", kS, ""},
    {"wxLabel", "about", nullptr, "", ""},
    {"qrcodeLB", "about", "微信公众号 扫码关注", "font-size:16px;", ""},
    {"helpBtn", "SettingDialog", "帮助", kS, ""},
    {"buttonBox", "SettingDialog", nullptr, kS, ""},
    {"tabWidget", "SettingDialog", nullptr, kS, ""},
};

// Labels, buttons and line edits are the only kinds with text here. Any other widget gives an
// empty string, and the rows for such widgets leave text null so it is not compared.
QString textOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return QString();
}

// The page a control sits on: the nearest ancestor that is a page or the dialog.
QString pageOf(QWidget* w) {
    // Starts at the parent, so a widget named like a page never reports itself. The first of the
    // five names met on the way up wins; a widget with none of them gives an empty string, which
    // matches no row.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name == "tab" || name == "basic" || name == "hotkey" || name == "about" || name == "SettingDialog")
            return name;
    }
    return QString();
}

TEST_F(SettingDialogTest, EveryControlHasItsNamePlaceTextAndStyle) {
    auto d = makeDialog();
    d->load(values);
    EXPECT_EQ(d->objectName(), "SettingDialog");
    EXPECT_EQ(d->windowTitle(), u("设置"));
    // Not resizable, and never smaller than it was first drawn; places come
    // from layouts (ui_layout_fit_test checks that every text has its room).
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_GE(d->minimumWidth(), 372);
    EXPECT_GE(d->minimumHeight(), 479);
    // No context-help button in the title bar.
    EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        auto* w = d->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(pageOf(w), row.page);
        EXPECT_EQ(w->styleSheet(), u(row.style));
        EXPECT_EQ(w->toolTip(), u(row.toolTip));
        if (row.text) {
            EXPECT_EQ(textOf(w), u(row.text));
        }
    }
    // The resolved font is checked too, so the bold in the style sheet must really reach the four
    // headings.
    for (const char* bold : {"videoLabel", "audioLabel", "shortcutSetLB", "nameLabel"})
        EXPECT_EQ(child<QLabel>(*d, bold)->font().weight(), QFont::Bold) << bold;
    auto* tabs = child<QTabWidget>(*d, "tabWidget");
    ASSERT_EQ(tabs->count(), 4);
    const char* titles[] = {"基础设置", "音/视频设置", "快捷键设置", "关 于"};
    // Four pages with these titles in this order, and the first one is current on opening.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), u(titles[i]));
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* box = child<QDialogButtonBox>(*d, "buttonBox");
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), u("确定"));
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), u("取消"));
    // The wxLabel row compares no text; the label must show a picture instead.
    EXPECT_FALSE(child<QLabel>(*d, "wxLabel")->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(SettingDialogTest, RangesListsAndGroups) {
    auto d = makeDialog();
    struct SpinRow {
        const char* name;
        int low, high, step;
        const char* suffix;
    };
    // Range, step and suffix of each spin box: size from 2 to 102400 in steps of 100 MB, hours
    // from 1 to 720, quality from 1 to 100, and the PDF interval from 0 to 86400 seconds.
    for (const SpinRow& row : {SpinRow{"maxSizeSPBox", 2, 102400, 100, " MB"}, SpinRow{"maxTimeSPBox", 1, 720, 1, " 小时"},
                               SpinRow{"videoQuantity", 1, 100, 1, ""}, SpinRow{"pdfThumbSPBox", 0, 86400, 1, " 秒"}}) {
        SCOPED_TRACE(row.name);
        auto* box = child<QSpinBox>(*d, row.name);
        EXPECT_EQ(box->minimum(), row.low);
        EXPECT_EQ(box->maximum(), row.high);
        EXPECT_EQ(box->singleStep(), row.step);
        EXPECT_EQ(box->suffix(), u(row.suffix));
    }
    // 0 lets the length of the recording choose the interval.
    EXPECT_EQ(child<QSpinBox>(*d, "pdfThumbSPBox")->specialValueText(), u("自动"));
    auto* rates = child<QComboBox>(*d, "frameRateComboBox");
    QStringList items;
    for (int i = 0; i < rates->count(); ++i)
        items << rates->itemText(i);
    // The six rates offered when the stored rate is one of them; StoredFrameRateChoosesItsItem
    // shows when a seventh item appears.
    EXPECT_EQ(items, QStringList({"5", "10", "15", "20", "25", "30"}));
    auto* sound = child<QComboBox>(*d, "audioDevCBX");
    ASSERT_EQ(sound->count(), kSound.size());
    EXPECT_EQ(sound->itemText(1), u("声卡(电脑播放的声音)"));

    struct GroupRow {
        const char* button;
        int id;
    };
    // Each radio button sits in an exclusive group. Ids start at 0 in each of the three groups
    // (output, format, watermark), in the listed order.
    for (const GroupRow& row : {GroupRow{"localRDBtn", 0}, GroupRow{"rtmpRDBtn", 1}, GroupRow{"mkvRdBtn", 0},
                                GroupRow{"mp4RdBtn", 1}, GroupRow{"flvRdBtn", 2}, GroupRow{"nonewkRdBtn", 0},
                                GroupRow{"textwkRdBtn", 1}, GroupRow{"picwkRdBtn", 2}}) {
        auto* button = child<QAbstractButton>(*d, row.button);
        ASSERT_NE(button->group(), nullptr) << row.button;
        EXPECT_TRUE(button->group()->exclusive());
        EXPECT_EQ(button->group()->id(button), row.id) << row.button;
    }
    auto* begin = child<QDateTimeEdit>(*d, "beginDateTimeEdit");
    auto* end = child<QDateTimeEdit>(*d, "endDateTimeEdit");
    // The clock is read once here, while the dialog read it when it was made, so each limit may
    // differ by up to 5 s: the start from now, the end from now plus 120 s, and both up to 30 days
    // ahead.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(begin->displayFormat(), "yyyy/MM/dd HH:mm:ss");
    EXPECT_TRUE(begin->calendarPopup());
    EXPECT_LE(qAbs(begin->minimumDateTime().secsTo(now)), 5);
    EXPECT_LE(qAbs(end->minimumDateTime().secsTo(now.addSecs(120))), 5);
    EXPECT_LE(qAbs(begin->maximumDateTime().secsTo(now.addDays(30))), 5);
    EXPECT_LE(qAbs(end->maximumDateTime().secsTo(now.addDays(30))), 5);
    // Disabled and hidden until something asks for them.
    for (const char* name : {"limitFileLB", "limitTimeLB", "maxSizeSPBox", "maxTimeSPBox", "beginTimeLB",
                             "beginDateTimeEdit", "endTimeCKBox", "endDateTimeEdit", "layeredwinCKBox"})
        EXPECT_FALSE(child<QWidget>(*d, name)->isEnabled()) << name;
    for (const char* name : {"warnLabel", "keyInfoLabel", "stopKeyInfoLabel", "regKeyInfoLabel",
                             "screen1KeyInfoLabel", "screen2KeyInfoLabel"})
        EXPECT_TRUE(child<QWidget>(*d, name)->isHidden()) << name;
}

// A listed rate is chosen as it is. A rate that is not listed but lies inside the list's span, 24
// or 7, is added as a seventh item and chosen. 60, above the list, shows 30, and 0 shows 5, with
// the list left at six. values() hands back the shown rate.
TEST_F(SettingDialogTest, StoredFrameRateChoosesItsItem) {
    struct Case {
        int stored;
        const char* shown;
        int items;
    };
    const Case cases[] = {{24, "24", 7}, {60, "30", 6}, {15, "15", 6}, {5, "5", 6}, {7, "7", 7}, {0, "5", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto d = makeDialog();
        // Set after makeDialog, which leaves the rate alone, and before load, which reads it.
        values.settings.videoFrameRate = c.stored;
        d->load(values);
        auto* rates = child<QComboBox>(*d, "frameRateComboBox");
        EXPECT_EQ(rates->currentText(), c.shown);
        EXPECT_EQ(rates->count(), c.items);
        EXPECT_EQ(QString::number(d->values().settings.videoFrameRate), c.shown);
    }
}

// 24 is first added as a seventh item. Clicking the list open removes it again, leaving the six
// standard rates with the first one, 5, chosen and handed back by values().
TEST_F(SettingDialogTest, OpeningTheRateListDropsAnOddStoredRate) {
    auto d = makeDialog();
    values.settings.videoFrameRate = 24;
    d->load(values);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(1);
    auto* rates = child<QComboBox>(*d, "frameRateComboBox");
    QTest::mouseClick(rates, Qt::LeftButton);
    EXPECT_EQ(rates->count(), 6);
    EXPECT_EQ(rates->currentText(), "5");
    EXPECT_EQ(d->values().settings.videoFrameRate, 5);
    rates->hidePopup();
}

// A format button swaps the file name's extension (.mkv to .mp4 and back) or adds one when the
// name has none. The dot in the folder name my.videos is not taken for an extension, so rec in
// that folder becomes rec.flv. The warning label shows only after MP4 is chosen.
TEST_F(SettingDialogTest, FormatButtonsRenameTheFileAndWarnForMp4) {
    struct Case {
        const char* button;
        const char* path;
        const char* expected;
        bool warned;
    };
    const QString dotted = scratch + "/my.videos";
    QDir().mkpath(dotted);
    const Case cases[] = {
        {"mp4RdBtn", "/rec.mkv", "/rec.mp4", true},
        {"flvRdBtn", "/rec.mkv", "/rec.flv", false},
        {"mkvRdBtn", "/rec.mp4", "/rec.mkv", false},
        {"mp4RdBtn", "/rec", "/rec.mp4", true},
        {"flvRdBtn", "/my.videos/rec", "/my.videos/rec.flv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + c.path);
        auto d = makeDialog();
        values.outputPath = scratch + c.path;
        d->load(values);
        d->show();
        click(*d, c.button);
        EXPECT_EQ(d->values().outputPath, scratch + c.expected);
        EXPECT_EQ(child<QLineEdit>(*d, "fileLineEdit")->text(), scratch + c.expected);
        EXPECT_EQ(child<QLabel>(*d, "warnLabel")->isVisible(), c.warned);
    }
}

// Every control that only file output uses, all of which streaming must hide.
TEST_F(SettingDialogTest, StreamingHidesWhatOnlyFilesHave) {
    const char* fileOnly[] = {"fileBtn", "fileFormatLB", "mkvRdBtn", "mp4RdBtn", "flvRdBtn", "limitSizeCKBox",
                              "limitFileLB", "maxSizeSPBox", "limitTimeCKBox", "limitTimeLB", "maxTimeSPBox",
                              "reachTimeCKBox", "line_2", "beginTimeCKBox", "beginTimeLB", "beginDateTimeEdit",
                              "endTimeCKBox", "endDateTimeEdit", "line_3", "pdfSummaryCKBox", "pdfThumbLB",
                              "pdfThumbSPBox", "signingKeyLB", "signingKeyLineEdit", "signingKeyBtn", "timestampLB",
                              "timestampLineEdit"};
    // Loaded as streaming with MP4 stored: the field shows the rtmp address, and the MP4 warning
    // stays hidden with the rest.
    auto d = makeDialog();
    values.outputMode = OutputMode::Stream;
    values.settings.rtmpServer = "rtmp://127.0.0.1/live/a";
    values.settings.fileType = FileType::Mp4;
    d->load(values);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    auto* field = child<QLineEdit>(*d, "fileLineEdit");
    EXPECT_EQ(field->text(), "rtmp://127.0.0.1/live/a");
    for (const char* name : fileOnly)
        EXPECT_FALSE(child<QWidget>(*d, name)->isVisible()) << name;
    EXPECT_FALSE(child<QWidget>(*d, "warnLabel")->isVisible());

    click(*d, "localRDBtn");
    // Back on local, the path returns with the stored format's extension: rec.mkv loses its last
    // four characters, .mkv, and gets .mp4 because MP4 is stored.
    EXPECT_EQ(field->text(), values.outputPath.left(values.outputPath.size() - 4) + ".mp4");
    EXPECT_EQ(field->placeholderText(), u("请选择保存路径"));
    for (const char* name : fileOnly)
        EXPECT_TRUE(child<QWidget>(*d, name)->isVisible()) << name;
    EXPECT_TRUE(child<QWidget>(*d, "warnLabel")->isVisible());

    // Back on rtmp, the address returns. Once the field is cleared it shows the rtmp placeholder,
    // and values() reads the empty field at once.
    click(*d, "rtmpRDBtn");
    EXPECT_EQ(field->text(), "rtmp://127.0.0.1/live/a");
    field->clear();
    EXPECT_EQ(field->placeholderText(), u("请输入rtmp服务器地址, rtmp://"));
    EXPECT_EQ(d->values().settings.rtmpServer, "");
}

// The two split boxes act like radio buttons that can also both be off: ticking one unticks the
// other and enables only its own spin box. The automatic stop at a set length is offered only
// while splitting by time is ticked, so it goes off with size splitting and when time splitting is
// unticked.
TEST_F(SettingDialogTest, SplitBoxesExcludeEachOther) {
    auto d = makeDialog();
    values.settings.splitByTime = true;
    values.settings.splitBySize = false;
    d->load(values);
    d->show();
    auto* size = child<QCheckBox>(*d, "limitSizeCKBox");
    auto* time = child<QCheckBox>(*d, "limitTimeCKBox");
    auto* reach = child<QCheckBox>(*d, "reachTimeCKBox");
    EXPECT_TRUE(reach->isEnabled());

    click(*d, "limitSizeCKBox");
    EXPECT_TRUE(size->isChecked());
    EXPECT_FALSE(time->isChecked());
    EXPECT_FALSE(reach->isEnabled());
    EXPECT_TRUE(child<QWidget>(*d, "maxSizeSPBox")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*d, "maxTimeSPBox")->isEnabled());
    EXPECT_TRUE(d->values().settings.splitBySize);
    EXPECT_FALSE(d->values().settings.splitByTime);

    click(*d, "limitTimeCKBox");
    EXPECT_FALSE(size->isChecked());
    EXPECT_TRUE(time->isChecked());
    EXPECT_TRUE(reach->isEnabled());
    EXPECT_FALSE(child<QWidget>(*d, "maxSizeSPBox")->isEnabled());
    EXPECT_FALSE(d->values().settings.splitBySize);
    EXPECT_TRUE(d->values().settings.splitByTime);

    click(*d, "limitTimeCKBox");
    EXPECT_FALSE(reach->isEnabled());
    EXPECT_FALSE(d->values().settings.splitByTime);
}

// While an end time is set, the automatic stop is not offered, though its stored value is kept.
// Once the end box is unticked, the stop comes back only if splitting by time is on: the true case
// enables it again, the false case leaves it off.
TEST_F(SettingDialogTest, ScheduledEndDisablesTheAutomaticStop) {
    struct Case {
        bool splitByTime;
        bool reachEnabledAfterUntick;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.splitByTime);
        auto d = makeDialog();
        values.settings.splitByTime = c.splitByTime;
        values.settings.reachTimeStop = true;
        d->load(values);
        d->show();
        auto* reach = child<QCheckBox>(*d, "reachTimeCKBox");
        click(*d, "beginTimeCKBox");
        EXPECT_TRUE(child<QWidget>(*d, "endTimeCKBox")->isEnabled());
        EXPECT_TRUE(d->values().beginTimeEnabled);
        click(*d, "endTimeCKBox");
        EXPECT_TRUE(d->values().endTimeEnabled);
        EXPECT_TRUE(child<QWidget>(*d, "endDateTimeEdit")->isEnabled());
        EXPECT_FALSE(reach->isEnabled());
        EXPECT_TRUE(d->values().settings.reachTimeStop);  // kept, only not offered
        // Duration splitting ticked again with the end set: still no auto-stop.
        if (c.splitByTime) {
            // Unticking and ticking time splitting again would enable the stop, as
            // SplitBoxesExcludeEachOther shows; with the end still set it must stay off.
            click(*d, "limitTimeCKBox");
            click(*d, "limitTimeCKBox");
            EXPECT_FALSE(reach->isEnabled());
        }
        click(*d, "endTimeCKBox");
        EXPECT_EQ(reach->isEnabled(), c.reachEnabledAfterUntick);
        // The end lies at least 120 s after the start.
        const QDateTime begin = child<QDateTimeEdit>(*d, "beginDateTimeEdit")->dateTime();
        EXPECT_GE(begin.secsTo(child<QDateTimeEdit>(*d, "endDateTimeEdit")->dateTime()), 120);
        // values() gives the start in seconds since the epoch, the same instant the editor shows.
        EXPECT_EQ(d->values().beginTime, begin.toSecsSinceEpoch());
    }
}

// A stored end only 50 s after the start is moved to the start plus 120 s. A start long past, 1000
// s after the epoch, is brought up to now or later.
TEST_F(SettingDialogTest, StoredScheduleIsShownNoEarlierThanNow) {
    auto d = makeDialog();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    values.beginTimeEnabled = true;
    values.beginTime = now + 3600;
    values.endTimeEnabled = true;
    values.endTime = now + 3650;  // too close to the start
    d->load(values);
    EXPECT_EQ(child<QDateTimeEdit>(*d, "beginDateTimeEdit")->dateTime().toSecsSinceEpoch(), now + 3600);
    EXPECT_EQ(child<QDateTimeEdit>(*d, "endDateTimeEdit")->dateTime().toSecsSinceEpoch(), now + 3600 + 120);
    // With the end time enabled, the automatic stop is not offered.
    EXPECT_FALSE(child<QWidget>(*d, "reachTimeCKBox")->isEnabled());

    auto past = makeDialog();
    values.beginTime = 1000;
    past->load(values);
    EXPECT_GE(past->values().beginTime, now);
}

// Each kind switches the single field between the watermark text and the picture path: text allows
// 30 characters, a picture the QLineEdit default of 32767, and None empties and disables the field
// and the checkbox. The browse button shows only for pictures; a maxLength of -1 skips the length
// check for None.
TEST_F(SettingDialogTest, WatermarkKindsSwitchTheField) {
    struct Case {
        const char* button;
        WaterMarkType type;
        const char* shown;
        const char* placeholder;
        bool pictureButton;
        int maxLength;
    };
    const Case cases[] = {
        {"textwkRdBtn", WaterMarkType::Text, "证据", "请输入水印文字", false, 30},
        {"picwkRdBtn", WaterMarkType::Picture, "/tmp/mark.png", "请选择水印图片", true, 32767},
        {"nonewkRdBtn", WaterMarkType::None, "", "请输入水印文字或者选择水印图片", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto d = makeDialog();
        values.settings.textWaterMark = u("证据");
        values.settings.picWaterMark = "/tmp/mark.png";
        d->load(values);
        d->show();
        child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(1);
        click(*d, c.button);
        auto* field = child<QLineEdit>(*d, "markLineEdit");
        EXPECT_EQ(d->values().settings.waterMarkType, c.type);
        EXPECT_EQ(field->text(), u(c.shown));
        EXPECT_EQ(field->placeholderText(), u(c.placeholder));
        EXPECT_EQ(child<QWidget>(*d, "picSelectBtn")->isVisible(), c.pictureButton);
        EXPECT_EQ(field->isEnabled(), c.type != WaterMarkType::None);
        EXPECT_EQ(child<QWidget>(*d, "picwkCKBox")->isEnabled(), c.type != WaterMarkType::None);
        if (c.maxLength > 0) {
            EXPECT_EQ(field->maxLength(), c.maxLength);
        }
    }
}

// With one screen, screen 1's hotkey is labelled as the whole screen and screen 2's row is hidden.
// With no camera, the camera box is disabled and unticked although useCamera was stored, and the
// device list shows its no-camera text.
TEST_F(SettingDialogTest, OneScreenAndNoCamera) {
    auto d = makeDialog(1);
    values.settings.useCamera = true;
    values.settings.audioDev = "Gone Mic";
    d->load(values);
    d->show();
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(2);
    EXPECT_EQ(child<QLabel>(*d, "screen1KeyLabel")->text(), u("录制整块屏幕"));
    EXPECT_FALSE(child<QWidget>(*d, "screen2KeyLabel")->isVisible());
    EXPECT_FALSE(child<QWidget>(*d, "screen2Edit")->isVisible());
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(1);
    auto* camera = child<QCheckBox>(*d, "addCameraCKBox");
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_FALSE(camera->isChecked());
    EXPECT_FALSE(d->values().settings.useCamera);
    EXPECT_EQ(child<QComboBox>(*d, "videoDevCBX")->currentText(), u("当前未插入摄像头"));
    // A sound device no longer listed leaves the first entry, and that is kept.
    EXPECT_EQ(child<QComboBox>(*d, "audioDevCBX")->currentIndex(), 0);
    EXPECT_EQ(d->values().settings.audioDev, u("不录制声音"));
}

// A preview that records each open and close call in order instead of using a device, so the test
// can see when the dialog makes them.
class RecordingCamera : public CameraPreview {
public:
    void openCamera(const QByteArray& name) override { calls << "open " + QString::fromUtf8(name); }
    void closeCamera() override { calls << "close"; }
    QStringList calls;
};

// The list shows the stored Cam B but stays disabled until the box is ticked. Ticking opens Cam B,
// picking index 0 opens Cam A at once, and unticking closes it: three calls in that order. Cam A
// is kept as the device while useCamera goes false.
TEST_F(SettingDialogTest, CameraBoxOpensAndFollowsThePreview) {
    RecordingCamera preview;
    auto d = makeDialog(2, {"Cam A", "Cam B"}, &preview);
    values.settings.videoDev = "Cam B";
    d->load(values);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(1);
    auto* list = child<QComboBox>(*d, "videoDevCBX");
    EXPECT_EQ(list->currentText(), "Cam B");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(child<QWidget>(*d, "cameraLabel")->isVisible());
    click(*d, "addCameraCKBox");
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(child<QWidget>(*d, "cameraLabel")->isVisible());
    list->setCurrentIndex(0);
    click(*d, "addCameraCKBox");
    EXPECT_EQ(preview.calls, QStringList({"open Cam B", "open Cam A", "close"}));
    EXPECT_EQ(d->values().settings.videoDev, "Cam A");
    EXPECT_FALSE(d->values().settings.useCamera);
}

// Hotkey capture: what a field shows after keys pressed in it.
struct KeyStroke {
    // One synthetic key event: press false means a release, held is the set of modifiers already
    // down, and text is the characters the event carries.
    bool press;
    Qt::Key key;
    Qt::KeyboardModifiers held;
    const char* text;
};

// A plain letter, or Home alone, gets Ctrl + Alt in front; F5 stands alone; a modifier pressed
// first is kept, and Shift with ! shows the digit key 1. Backspace, Space, Enter, and Ctrl pressed
// then released alone, all give the default Ctrl + Alt + T rather than the loaded Y. Ctrl still
// held shows the open "Ctrl + ".
TEST_F(SettingDialogTest, HotkeyFieldsTurnKeysIntoCombinations) {
    struct Case {
        const char* what;
        std::vector<KeyStroke> keys;
        const char* shown;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        {"K alone", {{true, Qt::Key_K, none, "k"}}, "Ctrl + Alt + K"},
        {"Shift with 1",
         {{true, Qt::Key_Shift, none, ""}, {true, Qt::Key_Exclam, Qt::ShiftModifier, "!"}},
         "Shift + 1"},
        {"F5 alone", {{true, Qt::Key_F5, none, ""}}, "F5"},
        {"Control with Home",
         {{true, Qt::Key_Control, none, ""}, {true, Qt::Key_Home, Qt::ControlModifier, ""}},
         "Ctrl + Home"},
        {"Home alone", {{true, Qt::Key_Home, none, ""}}, "Ctrl + Alt + Home"},
        {"Ctrl Alt P",
         {{true, Qt::Key_Control, none, ""},
          {true, Qt::Key_Alt, Qt::ControlModifier, ""},
          {true, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "\x10"}},
         "Ctrl + Alt + P"},
        {"Backspace", {{true, Qt::Key_Backspace, none, "\b"}}, "Ctrl + Alt + T"},
        {"Space", {{true, Qt::Key_Space, none, " "}}, "Ctrl + Alt + T"},
        {"Enter", {{true, Qt::Key_Return, none, "\r"}}, "Ctrl + Alt + T"},
        {"Ctrl pressed and released",
         {{true, Qt::Key_Control, none, ""}, {false, Qt::Key_Control, Qt::ControlModifier, ""}},
         "Ctrl + Alt + T"},
        {"Ctrl held", {{true, Qt::Key_Control, none, ""}}, "Ctrl + "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeDialog();
        values.settings.keys.stopKey = {16777249, 16777251, 89};  // Ctrl + Alt + Y
        // The loaded Y differs from the default T, so the cases that fall back to the default can
        // be told apart.
        d->load(values);
        showActive(*d);
        child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(2);
        auto* field = child<QLineEdit>(*d, "stopEdit");
        EXPECT_EQ(field->text(), "Ctrl + Alt + Y");
        // After processEvents the focus-in has been handled, and the info label shows beside the
        // focused field.
        field->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(child<QLabel>(*d, "stopKeyInfoLabel")->isVisible());
        for (const KeyStroke& k : c.keys) {
            // Sent straight to the field, these events never pass through the X server;
            // RealKeysFromTheXServer covers the same keys arriving from it.
            QKeyEvent event(k.press ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.held,
                            QString::fromLatin1(k.text));
            QApplication::sendEvent(field, &event);
        }
        EXPECT_EQ(field->text(), c.shown);
        // The cursor is left at the end of the text.
        EXPECT_EQ(field->cursorPosition(), field->text().size());
    }
}

// Leaving a field that shows only "Shift + " puts that field's default back (Ctrl + Alt + Q for
// the region) and moves the info label to the newly focused field.
TEST_F(SettingDialogTest, LeavingAnUnfinishedCombinationPutsTheDefaultBack) {
    auto d = makeDialog();
    d->load(values);
    showActive(*d);
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(2);
    auto* field = child<QLineEdit>(*d, "regionEdit");
    field->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(field->text(), "Shift + ");
    child<QLineEdit>(*d, "keyLineEdit")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(field->text(), "Ctrl + Alt + Q");
    EXPECT_FALSE(child<QLabel>(*d, "regKeyInfoLabel")->isVisible());
    EXPECT_TRUE(child<QLabel>(*d, "keyInfoLabel")->isVisible());
}

// xdotool types into the dialog's own X window. The field is set to Ctrl + Alt + 9 before each
// case, so a fall-back to screen 1's default, Ctrl + Alt + 1, shows as a change. QTRY_COMPARE
// waits up to 5 s because the keys arrive through the X server.
TEST_F(SettingDialogTest, RealKeysFromTheXServer) {
    auto d = makeDialog();
    d->load(values);
    showActive(*d);
    child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(2);
    auto* field = child<QLineEdit>(*d, "screen1Edit");
    field->setFocus();
    QApplication::processEvents();
    struct Case {
        const char* keys;  // xdotool key arguments
        const char* shown;
    };
    for (const Case& c : {Case{"k", "Ctrl + Alt + K"}, Case{"shift+1", "Shift + 1"}, Case{"F5", "F5"},
                          Case{"ctrl+Home", "Ctrl + Home"}, Case{"ctrl+shift+x", "Ctrl + Shift + X"},
                          Case{"Control_L", "Ctrl + Alt + 1"}, Case{"BackSpace", "Ctrl + Alt + 1"}}) {
        SCOPED_TRACE(c.keys);
        field->setText("Ctrl + Alt + 9");
        ASSERT_EQ(test::runProgram("xdotool", {"key", "--window", QString::number(d->winId()), c.keys}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QString(c.shown), 5000);
    }
}

// The checks behind "确定".

TEST_F(SettingDialogTest, RtmpAddressesThatAreRefused) {
    struct Case {
        const char* address;
        const char* message;  // nullptr: accepted
        const char* kept;
    };
    // The texts expected from the answerer; the trailing blanks are part of them.
    const char* empty = "服务器地址不正确|rtmp服务器地址不能为空，请重新输入  ";
    const char* prefix = "服务器地址不正确|rtmp服务器地址以rtmp://开头，请重新输入  ";
    const Case cases[] = {
        {"", empty, ""},
        {"   ", empty, ""},
        {"rtmp://", prefix, "rtmp://"},
        {"RTMP://127.0.0.1/live/a", prefix, "RTMP://127.0.0.1/live/a"},
        {"http://127.0.0.1/live/a", prefix, "http://127.0.0.1/live/a"},
        {"rtmp://1", nullptr, "rtmp://1"},
        {" rtmp://127.0.0.1/live/a\n", nullptr, "rtmp://127.0.0.1/live/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto d = makeDialog();
        values.outputMode = OutputMode::Stream;
        values.settings.rtmpServer = c.address;
        d->load(values);
        showActive(*d);
        // The fourth page is current before OK, so a refusal can be seen switching back to the
        // first page, where the address field gets the focus.
        child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(3);
        const QStringList seen = pressOk(*d);
        if (c.message) {
            EXPECT_EQ(seen, QStringList({u(c.message)}));
            EXPECT_TRUE(d->isVisible());
            // Rejected only means the dialog was not accepted: it stays open.
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), 0);
            EXPECT_EQ(d->focusWidget(), child<QLineEdit>(*d, "fileLineEdit"));
        } else {
            EXPECT_TRUE(seen.isEmpty()) << seen.join("\n").toStdString();
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
        EXPECT_EQ(d->values().settings.rtmpServer, u(c.kept));
    }
}

// The picture file holds three bytes and is not a valid image. The checks refuse a missing path or
// a folder, but not this file.
TEST_F(SettingDialogTest, MissingPictureAndFolderAreRefused) {
    const QString picture = scratch + "/mark.png";
    QFile png(picture);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("png");
    png.close();
    struct Case {
        const char* what;
        WaterMarkType type;
        QString picture;
        QString path;
        QStringList messages;
        int page;
    };
    const QString noPicture = u("文件不存在|输入的水印图片不存在，请重新选择  ");
    const QString emptyPath = u("目录不存在|保存视频文件的目录不存在，请重新选择  ");
    // A missing folder is offered to be made; the answerer declines.
    const auto noFolder = [](const QString& folder) {
        return u("目录不存在|保存视频文件的目录不存在，是否创建该目录？\n") + folder;
    };
    // A page of -1 marks an accepted case. With the text kind, a missing picture is not checked. A
    // path of "-" makes the loop clear the field after load. When both fail, the picture's box
    // comes first and the folder's box last, and the page and focus follow the folder, the last
    // refusal.
    const Case cases[] = {
        {"all well", WaterMarkType::Picture, picture, scratch + "/a.mkv", {}, -1},
        {"missing picture", WaterMarkType::Picture, scratch + "/gone.png", scratch + "/a.mkv", {noPicture}, 1},
        {"a folder as picture", WaterMarkType::Picture, scratch, scratch + "/a.mkv", {noPicture}, 1},
        {"missing picture, text kind", WaterMarkType::Text, scratch + "/gone.png", scratch + "/a.mkv", {}, -1},
        {"missing folder", WaterMarkType::None, "", scratch + "/no/such/a.mkv", {noFolder(scratch + "/no/such")}, 0},
        {"emptied path", WaterMarkType::None, "", "-", {emptyPath}, 0},
        {"both, in order", WaterMarkType::Picture, scratch + "/gone.png", "/no/such/dir/a.mkv",
         {noPicture, noFolder("/no/such/dir")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeDialog();
        values.settings.waterMarkType = c.type;
        values.settings.picWaterMark = c.picture;
        values.settings.textWaterMark = "x";
        values.outputPath = c.path;
        d->load(values);
        if (c.path == "-")
            child<QLineEdit>(*d, "fileLineEdit")->clear();
        showActive(*d);
        const QStringList seen = pressOk(*d);
        EXPECT_EQ(seen, c.messages);
        if (c.messages.isEmpty()) {
            EXPECT_EQ(d->result(), QDialog::Accepted);
            continue;
        }
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), c.page);
        // Page 1 holds the picture field and page 0 the file field.
        EXPECT_EQ(d->focusWidget(), child<QLineEdit>(*d, c.page == 1 ? "markLineEdit" : "fileLineEdit"));
    }
}

// The evidence group as typed by a user: a key that cannot sign and a
// server no request can go to are refused, each with its box and the focus
// on its field; what passes is what the dialog hands back.  Streaming makes
// no evidence, so nothing of it is checked then.
TEST_F(SettingDialogTest, EvidenceKeyAndServerAreCheckedAtConfirmation) {
    // Three key files made with openssl: an Ed25519 private key, an RSA private key, and the
    // Ed25519 public half. The first is the only one that may sign.
    const QString keys = test::makeScratchDir("setting-dialog-keys");
    ASSERT_EQ(test::runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", keys + "/org.pem"}), 0);
    ASSERT_EQ(test::runProgram("openssl", {"genpkey", "-algorithm", "rsa", "-pkeyopt", "rsa_keygen_bits:1024", "-out",
                                           keys + "/rsa.pem"}), 0);
    ASSERT_EQ(test::runProgram("openssl", {"pkey", "-in", keys + "/org.pem", "-pubout", "-out", keys + "/org.pub.pem"}), 0);
    const QString badKey = u("签名密钥不可用|签名密钥文件无法读取或不是Ed25519私钥，请重新选择  ");
    const QString badServer = u("服务器地址不正确|时间戳服务器地址以http://开头并带有主机名，请重新输入  ");
    struct Case {
        const char* what;
        QString key;
        QString server;
        OutputMode mode;
        QStringList messages;
        const char* focus;
        QString keptServer;
    };
    const Case cases[] = {
        {"none", "", "", OutputMode::File, {}, nullptr, ""},
        {"organisation key and server", keys + "/org.pem", "http://127.0.0.1:8318/tsa", OutputMode::File, {}, nullptr,
         "http://127.0.0.1:8318/tsa"},
        {"blanks around the server", "", "  http://tsa.example.org  ", OutputMode::File, {}, nullptr,
         "http://tsa.example.org"},
        {"missing key", keys + "/gone.pem", "", OutputMode::File, {badKey}, "signingKeyLineEdit", ""},
        {"RSA key", keys + "/rsa.pem", "", OutputMode::File, {badKey}, "signingKeyLineEdit", ""},
        {"public half only", keys + "/org.pub.pem", "", OutputMode::File, {badKey}, "signingKeyLineEdit", ""},
        {"a folder as key", keys, "", OutputMode::File, {badKey}, "signingKeyLineEdit", ""},
        {"https", "", "https://tsa.example.org/", OutputMode::File, {badServer}, "timestampLineEdit", ""},
        {"no scheme", "", "tsa.example.org", OutputMode::File, {badServer}, "timestampLineEdit", ""},
        {"no host", "", "http://", OutputMode::File, {badServer}, "timestampLineEdit", ""},
        {"other scheme", "", "ftp://tsa.example.org", OutputMode::File, {badServer}, "timestampLineEdit", ""},
        {"both, in order", keys + "/rsa.pem", "http:/tsa", OutputMode::File, {badKey, badServer}, "timestampLineEdit",
         ""},
        {"both while streaming", keys + "/rsa.pem", "http:/tsa", OutputMode::Stream, {}, nullptr, "http:/tsa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeDialog();
        values.outputMode = c.mode;
        values.settings.rtmpServer = "rtmp://127.0.0.1/live/a";
        values.settings.pdfSummary = false;
        d->load(values);
        showActive(*d);
        // The hotkey page is current before OK, so the switch back to the first page can be seen.
        child<QTabWidget>(*d, "tabWidget")->setCurrentIndex(2);
        // In file mode the evidence fields are typed as a user would, after the PDF summary is
        // ticked. While streaming they are hidden, so they are set directly and the summary stays
        // unticked.
        if (c.mode == OutputMode::File) {
            EXPECT_FALSE(child<QSpinBox>(*d, "pdfThumbSPBox")->isEnabled());
            click(*d, "pdfSummaryCKBox");
            EXPECT_TRUE(child<QSpinBox>(*d, "pdfThumbSPBox")->isEnabled());
            auto* seconds = child<QSpinBox>(*d, "pdfThumbSPBox");
            // Selecting all first makes 45 replace the value instead of being added to it.
            seconds->selectAll();
            QTest::keyClicks(seconds, "45");
            QTest::keyClicks(child<QLineEdit>(*d, "signingKeyLineEdit"), c.key);
            QTest::keyClicks(child<QLineEdit>(*d, "timestampLineEdit"), c.server);
        } else {
            child<QLineEdit>(*d, "signingKeyLineEdit")->setText(c.key);
            child<QLineEdit>(*d, "timestampLineEdit")->setText(c.server);
        }
        EXPECT_EQ(pressOk(*d), c.messages);
        if (!c.messages.isEmpty()) {
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), 0);
            EXPECT_EQ(d->focusWidget(), child<QLineEdit>(*d, c.focus));
            continue;
        }
        EXPECT_EQ(d->result(), QDialog::Accepted);
        const RecordConfig& kept = d->values().settings;
        EXPECT_EQ(kept.signingKey, c.key);
        EXPECT_EQ(kept.timestampServer, c.keptServer);
        // The summary and its 45 s interval come back only in file mode; while streaming the box
        // is never ticked, so both stay off.
        EXPECT_EQ(kept.pdfSummary, c.mode == OutputMode::File);
        EXPECT_EQ(kept.pdfThumbnailSeconds, c.mode == OutputMode::File ? 45 : 0);
    }
}

// The picture box comes first, then the address box, and the page ends on the first one.
TEST_F(SettingDialogTest, PictureAndAddressFailTogetherInOrder) {
    auto d = makeDialog();
    values.outputMode = OutputMode::Stream;
    values.settings.rtmpServer = "rtmp://";
    values.settings.waterMarkType = WaterMarkType::Picture;
    values.settings.picWaterMark = scratch + "/gone.png";
    values.outputPath = "/no/such/dir/a.mkv";  // not checked while streaming
    d->load(values);
    d->show();
    EXPECT_EQ(pressOk(*d), QStringList({u("文件不存在|输入的水印图片不存在，请重新选择  "),
                                        u("服务器地址不正确|rtmp服务器地址以rtmp://开头，请重新输入  ")}));
    EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), 0);
    EXPECT_TRUE(d->isVisible());
}

// After the folder is refused, the focus is in the path field. values() reads the retyped text at
// once, and the second OK raises nothing and closes the dialog as accepted.
TEST_F(SettingDialogTest, ACorrectedValueIsNotRefusedAgain) {
    auto d = makeDialog();
    values.outputPath = scratch + "/missing/rec.mkv";
    d->load(values);
    showActive(*d);
    EXPECT_EQ(pressOk(*d).size(), 1);
    auto* field = child<QLineEdit>(*d, "fileLineEdit");
    EXPECT_EQ(d->focusWidget(), field);
    field->selectAll();
    QTest::keyClicks(field, scratch + "/rec.mkv");
    EXPECT_EQ(d->values().outputPath, scratch + "/rec.mkv");
    EXPECT_EQ(pressOk(*d), QStringList());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
}

// Key texts set in the fields become key lists only when OK is pressed: Shift + F5 becomes the
// Shift key followed by F5, and the untouched screenshot field keeps the list makeDialog set.
TEST_F(SettingDialogTest, KeyTextsBecomeKeyListsOnConfirmation) {
    auto d = makeDialog();
    d->load(values);
    d->show();
    child<QLineEdit>(*d, "stopEdit")->setText("Ctrl + Alt + 1");
    child<QLineEdit>(*d, "regionEdit")->setText("Shift + F5");
    EXPECT_EQ(pressOk(*d), QStringList());
    EXPECT_EQ(d->values().settings.keys.stopKey, QList<int>({16777249, 16777251, 33}));
    EXPECT_EQ(d->values().settings.keys.regKey, QList<int>({16777248, int(Qt::Key_F5)}));
    EXPECT_EQ(d->values().settings.keys.hotKey, QList<int>({16777249, 16777251, 88}));
}

// Confirmation with a real registry on the display, while another X client
// holds some combinations.
class SettingHotkeyTest : public SettingDialogTest {
protected:
    // Each test gets a registry on the test display and, as at start-up, holds the screenshot
    // combination Ctrl + Alt + X before any dialog opens.
    void SetUp() override {
        registry = std::make_unique<HotkeyRegistry>(openGlobalHotkeys());
        // As at start-up: the screenshot combination is ours before the dialog opens.
        QList<int> screenshot = {16777249, 16777251, 88};
        ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::Screenshot, screenshot));
    }
    // Releases every combination, so no grab is left for the next test.
    void TearDown() override { registry->releaseAll(); }
    std::unique_ptr<SettingDialog> makeRegistered(int screens) { return makeDialog(screens, {}, nullptr, registry.get()); }
    // The test display's name, so the foreign grabs are made on the same X server the registry
    // uses.
    QString display() const { return gui->display().name(); }
    std::unique_ptr<HotkeyRegistry> registry;
};

// Another client grabs Ctrl + Alt + X and Ctrl + Alt + Q. OK must report both conflicts,
// screenshot before region, ahead of the folder box. The conflicting slots stay released while the
// others are registered again, and the page follows the folder, the last refusal.
TEST_F(SettingHotkeyTest, TakenCombinationsAreReportedInOrderBeforeTheOtherChecks) {
    // Released by the confirmation, then taken by another program before
    // it is registered again.
    registry->release(HotkeyRegistry::Screenshot);
    test::ForeignKeyGrab screenshot(display(), "x", test::kXControl | test::kXMod1);
    test::ForeignKeyGrab region(display(), "q", test::kXControl | test::kXMod1);
    ASSERT_TRUE(screenshot.held() && region.held());
    auto d = makeRegistered(2);
    values.outputPath = "/no/such/dir/a.mkv";
    d->load(values);
    showActive(*d);
    EXPECT_EQ(pressOk(*d), QStringList({u("快捷键冲突|截图快捷键冲突，请先重新设置  "),
                                        u("快捷键冲突|区域录制快捷键冲突，请重新设置 "),
                                        u("目录不存在|保存视频文件的目录不存在，是否创建该目录？\n/no/such/dir")}));
    EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), 0);
    EXPECT_TRUE(d->isVisible());
    // The free ones are registered again; the taken ones stay released.
    EXPECT_EQ(registry->id(HotkeyRegistry::Screenshot), -1);
    EXPECT_EQ(registry->id(HotkeyRegistry::RegionRecording), -1);
    for (auto slot : {HotkeyRegistry::StopRecording, HotkeyRegistry::RecordScreen1, HotkeyRegistry::RecordScreen2})
        EXPECT_NE(registry->id(slot), -1) << slot;

    // Corrected: other keys and an existing folder pass, with no box again.
    child<QLineEdit>(*d, "keyLineEdit")->setText("Ctrl + Alt + F9");
    child<QLineEdit>(*d, "regionEdit")->setText("Ctrl + Shift + Q");
    child<QLineEdit>(*d, "fileLineEdit")->setText(scratch + "/a.mkv");
    EXPECT_EQ(pressOk(*d), QStringList());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_NE(registry->id(HotkeyRegistry::Screenshot), -1);
    EXPECT_NE(registry->id(HotkeyRegistry::RegionRecording), -1);
    // After new keys and an existing folder, OK passes and both slots are registered again; Ctrl +
    // Shift + Q is stored in the typed order: Ctrl, then Shift, then Q.
    EXPECT_EQ(d->values().settings.keys.regKey, QList<int>({16777249, 16777248, int(Qt::Key_Q)}));
}

// With one screen, the conflict on screen 1 is reported under the whole-screen name, and the page
// and focus go to its field on the hotkey page. Screen 2's combination, registered beforehand, is
// released and not registered again.
TEST_F(SettingHotkeyTest, OneScreenNamesTheWholeScreenAndLeavesScreenTwoAlone) {
    test::ForeignKeyGrab screen1(display(), "1", test::kXControl | test::kXMod1);
    ASSERT_TRUE(screen1.held());
    QList<int> screen2 = {16777249, 16777251, 50};
    ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::RecordScreen2, screen2));
    auto d = makeRegistered(1);
    d->load(values);
    showActive(*d);
    EXPECT_EQ(pressOk(*d), QStringList({u("快捷键冲突|录制整块屏幕快捷键冲突，请重新设置  ")}));
    EXPECT_EQ(child<QTabWidget>(*d, "tabWidget")->currentIndex(), 2);
    EXPECT_EQ(d->focusWidget(), child<QLineEdit>(*d, "screen1Edit"));
    // Released by the confirmation and, with one screen, not claimed again.
    EXPECT_EQ(registry->id(HotkeyRegistry::RecordScreen2), -1);
}

}  // namespace
}  // namespace tavrisk
