// The bar's widget tree, its tray icon and what its buttons ask of the session.
#include "ui/MainWindow.h"

#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "ui/InformationBox.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace tavrisk {
namespace {

// Builds a named button at a fixed position. A null text, tool tip or style is skipped, so callers
// pass nullptr for what a button lacks. Texts are read as UTF-8, the object name as Latin-1.
QPushButton* makeButton(QWidget* parent, const char* name, QRect geometry, const char* text,
                        const char* toolTip, const char* style) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    if (text)
        b->setText(QString::fromUtf8(text));
    if (toolTip)
        b->setToolTip(QString::fromUtf8(toolTip));
    if (style)
        b->setStyleSheet(QString::fromUtf8(style));
    return b;
}

// Sets the icon with a square icon size: 20 for the bar's buttons and 32 for the program icon.
void setButtonIcon(QPushButton* b, const QString& resource, int size) {
    b->setIcon(QIcon(resource));
    b->setIconSize(QSize(size, size));
}

// This is the same style that resetTimeLabel applies, so a reset label looks as it did when built.
const char* const kTimeLabelStyle =
    "font-family:\"微软雅黑\";\nfont-size:15px;\ncolor: rgb(30, 25, 32);";
const char* const kRowStyle = "font-size:12px;";
const char* const kScreenTip = "点击选择的屏幕开始录制";

}  // namespace

void MainWindow::buildWidgets() {
    centralWidget = new QWidget(this);
    centralWidget->setObjectName("centralWidget");
    centralWidget->setStyleSheet(
        "background-color: rgba(245, 245, 245, 0.9);\nborder-radius: 4px 4px;");
    setCentralWidget(centralWidget);

    // The program icon has no text and is not wired to onButtonClicked. Its tool tip carries the
    // version.
    iconBtn = makeButton(centralWidget, "iconBtn", {14, 7, 32, 32}, nullptr, nullptr, nullptr);
    iconBtn->setToolTip(QString::fromUtf8("版本号：") + QString::fromLatin1(programVersion));
    // The label starts in the file form, time and size. resetTimeLabel switches it to time only
    // for a stream.
    timelabel = new QLabel(QStringLiteral("00:00:00/0MB"), centralWidget);
    timelabel->setObjectName("timelabel");
    timelabel->setGeometry(48, 0, 150, 41);
    timelabel->setToolTip(QString::fromUtf8("录制时间/录制文件大小"));
    timelabel->setStyleSheet(QString::fromUtf8(kTimeLabelStyle));
    timelabel->setFont(QFont(QString::fromUtf8("微软雅黑")));
    timelabel->setAlignment(Qt::AlignCenter);
    startBtn = makeButton(centralWidget, "startBtn", {200, 12, 20, 20}, nullptr, "开始录制", nullptr);
    stopBtn = makeButton(centralWidget, "stopBtn", {232, 12, 20, 20}, nullptr, "停止录制", nullptr);
    shootBtn = makeButton(centralWidget, "shootBtn", {264, 12, 20, 20}, nullptr, "截图", nullptr);
    moreBtn = makeButton(centralWidget, "moreBtn", {290, 12, 20, 20}, nullptr, "更多", nullptr);

    // All geometry is absolute. The bar row fits in 44 pixels, and this row starts at y 40, so it
    // can be seen only after unfoldScreenRow grows the window to 88.
    screenwidget = new QWidget(centralWidget);
    screenwidget->setObjectName("screenwidget");
    screenwidget->setGeometry(10, 40, 320, 71);
    screen1Btn = makeButton(screenwidget, "screen1Btn", {0, 5, 51, 16}, "主屏幕", kScreenTip, kRowStyle);
    selScreenBtn = makeButton(screenwidget, "selScreenBtn", {100, 5, 51, 16}, "选择区域",
                              "选择指定区域录制", kRowStyle);
    screen2Btn = makeButton(screenwidget, "screen2Btn", {0, 26, 51, 16}, "屏幕 2", kScreenTip, kRowStyle);
    allScreenBtn = makeButton(screenwidget, "allScreenBtn", {100, 26, 51, 16}, "所有屏幕", nullptr, kRowStyle);
    resetScreenBtn = makeButton(screenwidget, "resetScreenBtn", {220, 26, 61, 16}, "重置主屏幕",
                                "点击重置主屏幕按钮后将可以录制所有屏幕,否则将只能录制主屏幕", kRowStyle);

    // The bar starts folded, with stop disabled, and the reset button stays hidden until
    // refreshScreenTable finds a screen at a negative position.
    screenwidget->hide();
    setFixedSize(320, 44);
    stopBtn->setEnabled(false);
    resetScreenBtn->hide();
    // All these buttons share onButtonClicked, which tells them apart by sender(). A button added
    // to this list needs a branch there too.
    for (QPushButton* b : {startBtn, stopBtn, shootBtn, screen1Btn, screen2Btn, allScreenBtn,
                           selScreenBtn, moreBtn, resetScreenBtn})
        connect(b, &QPushButton::clicked, this, &MainWindow::onButtonClicked);
    setButtonIcon(startBtn, ":new/icon/res/icon_start.png", 20);
    setButtonIcon(stopBtn, ":new/icon/res/icon_stop.png", 20);
    setButtonIcon(shootBtn, ":new/icon/res/icon_shoot.png", 20);
    setButtonIcon(moreBtn, ":new/icon/res/icon_more.png", 20);
    setButtonIcon(iconBtn, ":new/icon/res/icon_icon.png", 32);
}

// trayHostAvailable counts the tray only while the icon is visible. This show() is what lets
// putAway hide the bar into it instead of minimising.
void MainWindow::createTray() {
    tray = new QSystemTrayIcon(QIcon(":/new/icon/res/icon_tray.png"), this);
    tray->setToolTip(QString::fromUtf8("支持多屏幕选择,区域选择,滚动录制以及定时录制"));
    tray->show();
}

// The yes and no labels arrive as UTF-8 byte strings. The result is whatever the information box's
// confirm returns.
bool MainWindow::confirm(const QString& title, const QString& text, const char* yes, const char* no) {
    return informationBox->confirm(title, text, QString::fromUtf8(yes), QString::fromUtf8(no));
}

// The same nine buttons get this window as their event filter. iconBtn is left out here as well.
void MainWindow::watchButtons() {
    for (QPushButton* b : {screen1Btn, screen2Btn, allScreenBtn, selScreenBtn, resetScreenBtn, startBtn,
                           stopBtn, shootBtn, moreBtn})
        b->installEventFilter(this);
}

// The screen table is refreshed first, which may also disable buttons for a negative layout. With
// one screen, the first button reads as the whole screen, and the second-screen and all-screens
// buttons are hidden.
void MainWindow::unfoldScreenRow() {
    refreshScreenTable();
    const bool single = screens.screenCount == 1;
    screen1Btn->setText(QString::fromUtf8(single ? "整个屏幕" : "主屏幕"));
    screen2Btn->setVisible(!single);
    allScreenBtn->setVisible(!single);
    screenwidget->show();
    setFixedSize(320, 88);
}

// The start button toggles. Recording pauses, paused resumes, and any other state unfolds the
// screen row so the user can choose what to record.
void MainWindow::onStartClicked() {
    RecordingSession& s = *session;
    if (s.state() == SessionState::Recording)
        s.pauseRecording();
    else if (s.state() == SessionState::Paused)
        s.resumeRecording();
    else
        unfoldScreenRow();
}

// In the scheduled state the user is asked to cancel the schedule; in any other state, to stop.
// Nothing happens unless the user answers yes.
void MainWindow::onStopClicked() {
    if (session->state() == SessionState::Scheduled) {
        if (confirm(QString::fromUtf8("取消定时任务"), QString::fromUtf8("确定取消定时任务？")))
            cancelSchedule();
        return;
    }
    if (confirm(QString::fromUtf8("结束录制"), QString::fromUtf8("确定结束录制？")))
        session->stopRecording();
}

// start runs here unless deferStartToSchedule takes it. A false return means it was not taken.
void MainWindow::startFromScreenRow(const std::function<void()>& start) {
    if (!deferStartToSchedule(start))
        start();
}

// Clicks are dispatched by sender(). The screen buttons pass closures over the session through
// startFromScreenRow: screen1Btn records index 0, screen2Btn index 1, and allScreenBtn every
// screen.
void MainWindow::onButtonClicked() {
    QObject* from = sender();
    RecordingSession& s = *session;
    if (from == startBtn)
        onStartClicked();
    else if (from == stopBtn)
        onStopClicked();
    else if (from == shootBtn)
        openRegionOverlay(true, false, false);
    else if (from == selScreenBtn)
        openRegionOverlay(false, true, true);
    else if (from == moreBtn)
        openCloseAppPopup();
    else if (from == screen1Btn)
        startFromScreenRow([&s] { s.recordScreen(0); });
    else if (from == screen2Btn)
        startFromScreenRow([&s] { s.recordScreen(1); });
    else if (from == allScreenBtn)
        startFromScreenRow([&s] { s.recordAllScreens(); });
    else if (from == resetScreenBtn)
        onResetScreenClicked();
}

}  // namespace tavrisk
