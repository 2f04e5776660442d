// The tray icon's context menu: the program's commands while the bar is
// hidden.  It only says what the user chose; the main window acts on it.
#pragma once

#include <QMenu>
#include <QRect>
#include <functional>

class QAction;

namespace tavrisk {

class TrayMenu : public QMenu {
    Q_OBJECT
public:
    explicit TrayMenu(QWidget* parent = nullptr);

    // Key "scroll" addresses "自动滚动指定窗口", key "setting" addresses
    // "设置": the entry is enabled exactly when `blocked` is false.  Other
    // keys do nothing.
    void setBlocked(const QString& key, bool blocked);

    // The address "用户反馈" opens.
    void setSupportForumUrl(const QString& url) { supportForumUrl = url; }

    // Opens the window picker and calls back with the window the user chose;
    // set by whoever provides the picker.  Without one the entry only logs.
    using WindowPicker = std::function<void(std::function<void(WId window, QRect rect)> chosen)>;
    void setWindowPicker(WindowPicker picker) { windowPicker = std::move(picker); }

signals:
    void onlyScrollWin(WId window, QRect rect);
    void mainWinHideBorder();
    void mainWinShowBorder();
    void xscreen();
    void setting();
    void showSaveDir();
    void resetWin();
    void quitApp();

private:
    QAction* addEntry(const char* text, const char* icon);
    void pickWindowToScroll();

    QAction* scrollAction = nullptr;
    QAction* settingAction = nullptr;
    WindowPicker windowPicker;
    QString supportForumUrl;
};

}  // namespace tavrisk
