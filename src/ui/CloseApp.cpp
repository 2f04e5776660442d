/*
 * A small frameless popup with two buttons, settings and hide, that sits just below or above a bar
 * window. Clicking settings closes the popup and then emits settingsRequested; clicking hide
 * closes the popup and then the bar. The popup closes itself when it loses activation, so any
 * click elsewhere dismisses it. An event filter on both buttons swaps their look on hover, and
 * placeFor picks the spot from the bar's corner and the monitor's free bottom edge.
 */
#include "ui/CloseApp.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>

namespace tavrisk {
namespace {

const char* const kSettingIcon = ":new/icon/res/icon_setting.png";
const char* const kSettingHoverIcon = ":new/icon/res/icon_settingmousein.png";
const char* const kButtonStyle = "font-size:12px;";

constexpr int kWidth = 49;
constexpr int kHeight = 66;
constexpr int kOffsetX = 271;  // under the bar's "more" button
constexpr int kBarHeight = 44;

}  // namespace

// No parent, so the popup is a top-level window of its own; the bar is only remembered, through a
// QPointer.
CloseApp::CloseApp(QWidget* window) : QWidget(nullptr), mainWindow(window) {
    setObjectName("CloseApp");
    setWindowTitle(QStringLiteral("Dialog"));
    resize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("background-color: rgba(245, 245, 245, 0.9);\nborder-radius: 4px 4px;"));
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    buildButtons();
}

void CloseApp::buildButtons() {
    settingBtn = new QPushButton(this);
    settingBtn->setObjectName("settingBtn");
    settingBtn->setGeometry(-1, 0, 51, 31);
    settingBtn->setToolTip(QString::fromUtf8("设置"));
    settingBtn->setStyleSheet(QString::fromLatin1(kButtonStyle));
    settingBtn->setIcon(QIcon(QString::fromLatin1(kSettingIcon)));
    settingBtn->setIconSize(QSize(20, 20));

    closeBtn = new QPushButton(QString::fromUtf8("隐藏"), this);
    closeBtn->setObjectName("closeBtn");
    closeBtn->setGeometry(-1, 35, 51, 31);
    closeBtn->setToolTip(QString::fromUtf8("隐藏到托盘"));
    closeBtn->setStyleSheet(QString::fromLatin1(kButtonStyle));

    settingBtn->installEventFilter(this);
    closeBtn->installEventFilter(this);
    // The bar is copied into a local before close(), so no member of the popup is read after it
    // has closed; the QPointer is null if the bar was destroyed meanwhile.
    connect(closeBtn, &QPushButton::clicked, this, [this] {
        QPointer<QWidget> window = mainWindow;
        close();
        if (window)
            window->close();
    });
    // Closing first keeps the header's promise that the popup is gone by the time
    // settingsRequested reaches anyone.
    connect(settingBtn, &QPushButton::clicked, this, [this] {
        close();
        emit settingsRequested();
    });
}

void CloseApp::setHideMinimises(bool minimises) {
    closeBtn->setText(QString::fromUtf8(minimises ? "最小化" : "隐藏"));
    closeBtn->setToolTip(QString::fromUtf8(minimises ? "最小化到任务栏" : "隐藏到托盘"));
}

QPoint CloseApp::placeFor(QPoint barTopLeft, int availableBottom) {
    // Example: bar at (100, 900) with availableBottom 1040 gives 900 + 44 + 66 = 1010, which is
    // room below, so (371, 944); with availableBottom 1000 it goes above, at (371, 834).
    const bool roomBelow = availableBottom >= barTopLeft.y() + kBarHeight + kHeight;
    return {barTopLeft.x() + kOffsetX, roomBelow ? barTopLeft.y() + kBarHeight : barTopLeft.y() - kHeight};
}

bool CloseApp::event(QEvent* e) {
    // A click anywhere else takes the activation away: the popup is done.
    if (e->type() == QEvent::WindowDeactivate)
        close();
    // The base handler still gets every event, the deactivation included.
    return QWidget::event(e);
}

bool CloseApp::eventFilter(QObject* watched, QEvent* e) {
    const bool enter = e->type() == QEvent::Enter;
    const bool leave = e->type() == QEvent::Leave;
    // A disabled settings button keeps whatever icon it has; only the enabled one follows the
    // hover.
    if (watched == settingBtn && settingBtn->isEnabled() && (enter || leave)) {
        settingBtn->setIcon(QIcon(QString::fromLatin1(enter ? kSettingHoverIcon : kSettingIcon)));
        settingBtn->setIconSize(QSize(20, 20));
    } else if (watched == closeBtn && (enter || leave)) {
        closeBtn->setStyleSheet(QString::fromLatin1(enter ? "color:red;font-size:12px;" : "color:black;font-size:12px;"));
    }
    // Hover is only watched, never consumed: the buttons still get their enter and leave events.
    return QWidget::eventFilter(watched, e);
}

}  // namespace tavrisk
