// "确定": every check runs in a fixed order and tells the user about each
// failure in turn; the dialog is accepted only when all passed.  The hotkeys
// are re-registered on the way, since only a registration shows whether a
// combination is free.
#include "ui/SettingDialog.h"

#include "recording/OutputFileName.h"
#include "ui/InformationBox.h"
#include "ui/KeyTables.h"

#include <QDateTime>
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
    if (v.settings.waterMarkType != WaterMarkType::Picture || v.settings.picWaterMark.isEmpty() ||
        QFileInfo(v.settings.picWaterMark).isFile())
        return true;
    tell(kMediaPage, markLineEdit, "文件不存在", "输入的水印图片不存在，请重新选择  ");
    return false;
}

// An emptied path fails too: it would put the recordings into whatever
// folder the program happens to run in.
bool SettingDialog::checkOutputFolder() {
    if (v.outputMode != OutputMode::File)
        return true;
    if (v.outputPath.trimmed().isEmpty()) {
        tell(kFilePage, fileLineEdit, "目录不存在", "保存视频文件的目录不存在，请重新选择  ");
        return false;
    }
    // A folder alone means the default name in it.
    const QString file = outputFileFor(v.outputPath, v.settings.fileType, QDateTime::currentDateTime());
    if (file != v.outputPath)
        fileLineEdit->setText(file);  // the path follows the field
    // The default folder is made as a start would make it; a new account
    // has none until something puts a file there.
    if (ensureOutputDirectory(v.outputPath))
        return true;
    if (offerToCreateFolder(QFileInfo(v.outputPath).absolutePath()))
        return true;
    tabWidget->setCurrentIndex(kFilePage);
    fileLineEdit->setFocus();
    return false;
}

// Asks whether to make a missing folder, and makes it; false when the user
// declined or the folder could not be made (which the user is told).
bool SettingDialog::offerToCreateFolder(const QString& folder) {
    tabWidget->setCurrentIndex(kFilePage);
    const bool create = informationBox->confirm(
        QString::fromUtf8("目录不存在"),
        QString::fromUtf8("保存视频文件的目录不存在，是否创建该目录？\n") + QDir::toNativeSeparators(folder),
        QString::fromUtf8("创建"), QString::fromUtf8("重新选择"));
    if (!create)
        return false;
    if (QDir().mkpath(folder))
        return true;
    tell(kFilePage, fileLineEdit, "创建目录失败", "无法创建保存视频文件的目录，请重新选择  ");
    return false;
}

// FFmpeg knows the protocol only by its lower-case name, so "RTMP://" is
// refused like any other address without the prefix.  Blanks around a
// pasted address are dropped rather than sent to the server.
bool SettingDialog::checkRtmpAddress() {
    if (v.outputMode != OutputMode::Stream)
        return true;
    v.settings.rtmpServer = v.settings.rtmpServer.trimmed();
    if (v.settings.rtmpServer.size() > kRtmpPrefix.size() &&
        v.settings.rtmpServer.startsWith(kRtmpPrefix, Qt::CaseSensitive))
        return true;
    tell(kFilePage, fileLineEdit, "服务器地址不正确",
         v.settings.rtmpServer.isEmpty() ? "rtmp服务器地址不能为空，请重新输入  "
                                         : "rtmp服务器地址以rtmp://开头，请重新输入  ");
    return false;
}

}  // namespace tavrisk
