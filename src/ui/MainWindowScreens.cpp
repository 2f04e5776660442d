// The bar's screen row and the monitor layout: with a screen at a negative
// desktop coordinate only the primary screen can be recorded, until the user
// lets the program make the leftmost screen primary.  An X display never has
// one: there every monitor can be recorded in any arrangement, and the
// user's layout is left as it is.
#include "ui/MainWindow.h"

#include "platform/DisplayLayout.h"
#include "tools/PrimaryScreenReset.h"

#include <QPushButton>

namespace tavrisk {

void MainWindow::refreshScreenTable() {
    refreshScreens(screens);
    if (!screens.screenAtNegativePosition)
        return;
    // Desktop coordinates would start below zero, which the capture
    // rectangles and the full-desktop tools do not allow for.
    screen2Btn->setEnabled(false);
    allScreenBtn->setEnabled(false);
    selScreenBtn->setEnabled(false);
    resetScreenBtn->show();
}

void MainWindow::onResetScreenClicked() {
    if (!confirm(QString::fromUtf8("重置主屏幕"),
                 QString::fromUtf8("为了更好的录制所有屏幕，需更改显示设置中最左边的屏幕为主屏幕\n"
                                   "点击重置按钮后将可以录制所有屏幕,否则将只能录制主屏幕"),
                 "重置", "不重置"))
        return;
    // A refused change leaves the layout as the system keeps it; the row is
    // opened up all the same, as the user asked for it.
    if (const std::unique_ptr<DisplayLayout> layout = openDisplayLayout())
        resetPrimaryScreen(*layout);
    screen2Btn->setEnabled(true);
    allScreenBtn->setEnabled(true);
    selScreenBtn->setEnabled(true);
    resetScreenBtn->hide();
    showTrayMessage(QString::fromUtf8("提示"),
                    QString::fromUtf8("为了更好的录制,您的电脑屏幕已经被微调，如感觉鼠标移动不便，请交换显示器的位置"));
}

}  // namespace tavrisk
