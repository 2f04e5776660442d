// "确定": every check runs in a fixed order and tells the user about each
// failure in turn; the dialog is accepted only when all passed.  The hotkeys
// are re-registered on the way, since only a registration shows whether a
// combination is free.
#include "ui/SettingDialog.h"

#include "ui/InformationBox.h"
#include "ui/KeyTables.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

namespace tavrisk {
namespace {

constexpr int kFilePage = 0;
constexpr int kMediaPage = 1;
constexpr int kHotkeyPage = 2;
const QString kRtmpPrefix = QStringLiteral("rtmp://");

}  // namespace

void SettingDialog::tell(int page, QWidget* focus, const char* title, const char* text) {
    tabWidget->setCurrentIndex(page);
    informationBox->showInformation(QString::fromUtf8(title), QString::fromUtf8(text));
    focus->setFocus();
}

void SettingDialog::confirm() {
    bool passed = registerHotkeys();
    passed = checkPicture() && passed;
    passed = checkOutputFolder() && passed;
    if (!checkRtmpAddress())
        return;
    if (passed)
        accept();
}

bool SettingDialog::checkPicture() {
    if (v.waterMarkType != 2 || v.picWaterMark.isEmpty() || QFileInfo(v.picWaterMark).isFile())
        return true;
    tell(kMediaPage, markLineEdit, "文件不存在", "输入的水印图片不存在，请重新选择  ");
    return false;
}

// An emptied path fails too: it would put the recordings into whatever
// folder the program happens to run in.
bool SettingDialog::checkOutputFolder() {
    if (v.outputMode != OutputMode::File)
        return true;
    if (!v.outputPath.trimmed().isEmpty() && QFileInfo(QFileInfo(v.outputPath).absolutePath()).isDir())
        return true;
    tell(kFilePage, fileLineEdit, "目录不存在", "保存视频文件的目录不存在，请重新选择  ");
    return false;
}

// FFmpeg knows the protocol only by its lower-case name, so "RTMP://" is
// refused like any other address without the prefix.  Blanks around a
// pasted address are dropped rather than sent to the server.
bool SettingDialog::checkRtmpAddress() {
    if (v.outputMode != OutputMode::Stream)
        return true;
    v.rtmpServer = v.rtmpServer.trimmed();
    if (v.rtmpServer.size() > kRtmpPrefix.size() && v.rtmpServer.startsWith(kRtmpPrefix, Qt::CaseSensitive))
        return true;
    tell(kFilePage, fileLineEdit, "服务器地址不正确",
         v.rtmpServer.isEmpty() ? "rtmp服务器地址不能为空，请重新输入  " : "rtmp服务器地址以rtmp://开头，请重新输入  ");
    return false;
}

}  // namespace tavrisk
