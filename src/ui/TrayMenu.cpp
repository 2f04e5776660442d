/*
 * Builds the tray menu in a fixed order, and most entries only forward their trigger as a signal
 * for the main window; help and feedback open directly. The scroll and setting entries are kept so
 * setBlocked can disable them later.
 */
#include "ui/TrayMenu.h"

#include "base/RunLog.h"
#include "ui/UserGuide.h"

#include <QAction>
#include <QIcon>

namespace tavrisk {

TrayMenu::TrayMenu(QWidget* parent) : QMenu(parent) {
    setObjectName("TrayMenu");
    // Kept in a member, as is settingAction, because setBlocked looks them up by key.
    scrollAction = addEntry("自动滚动指定窗口", ":new/icon/res/tray_scroll.png");
    connect(scrollAction, &QAction::triggered, this, &TrayMenu::pickWindowToScroll);
    connect(addEntry("区域截图/录制", ":new/icon/res/tray_shoot.png"), &QAction::triggered, this,
            &TrayMenu::xscreen);
    addSeparator();
    connect(addEntry("帮助", ":new/icon/res/tray_help.png"), &QAction::triggered, this, [] { openManual(); });
    connect(addEntry("用户反馈", ":new/icon/res/tray_feedback.png"), &QAction::triggered, this,
            [this] { openSupportForum(supportForumUrl); });
    addSeparator();
    settingAction = addEntry("设置", ":new/icon/res/icon_setting.png");
    connect(settingAction, &QAction::triggered, this, &TrayMenu::setting);
    connect(addEntry("打开保存目录", nullptr), &QAction::triggered, this, &TrayMenu::showSaveDir);
    connect(addEntry("显示主界面", ":new/icon/res/tray_mainpage.png"), &QAction::triggered, this,
            &TrayMenu::resetWin);
    connect(addEntry("退出", ":new/icon/res/tray_exit.png"), &QAction::triggered, this, &TrayMenu::quitApp);
}

// Labels are decoded as UTF-8 and icon paths as Latin-1 resource paths. A null icon leaves the
// entry without an icon.
QAction* TrayMenu::addEntry(const char* text, const char* icon) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    if (icon)
        action->setIcon(QIcon(QString::fromLatin1(icon)));
    QFont font = action->font();
    font.setPixelSize(12);
    action->setFont(font);
    addAction(action);
    return action;
}

void TrayMenu::setBlocked(const QString& key, bool blocked) {
    if (key == QLatin1String("scroll"))
        scrollAction->setEnabled(!blocked);
    else if (key == QLatin1String("setting"))
        settingAction->setEnabled(!blocked);
}

void TrayMenu::pickWindowToScroll() {
    // The border is hidden before picking; only the chosen callback shows it again.
    emit mainWinHideBorder();
    if (!windowPicker) {
        logLine(kInfo, "窗口选择器不可用");
        return;
    }
    // The picker runs asynchronously: both signals wait until the user has chosen a window.
    windowPicker([this](WId window, QRect rect) {
        emit onlyScrollWin(window, rect);
        emit mainWinShowBorder();
    });
}

}  // namespace tavrisk
