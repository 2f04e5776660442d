// The scheduled start's side of the bar.
#include "ui/MainWindow.h"

#include <QLabel>

namespace tavrisk {

void MainWindow::promptForScreen() {
    timelabel->setStyleSheet(QString::fromUtf8("color:red;font-size:12px;"));
    timelabel->setText(QString::fromUtf8("请选择需定时录制的屏幕"));
    screenwidget->show();
    setFixedSize(320, 88);
}

}  // namespace tavrisk
