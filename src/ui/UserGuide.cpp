/*
 * Opens the help manual and the feedback address with the desktop's handler, and only logs when
 * either cannot be opened.
 */
#include "ui/UserGuide.h"

#include "base/RunLog.h"
#include "platform/FileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tavrisk {

void openManual() {
    // Resolved against the current directory. A missing file is logged and nothing opens.
    const QString manual = QDir::current().absoluteFilePath(QStringLiteral("manual.pdf"));
    if (!QFileInfo(manual).isFile()) {
        logLine(kInfo, "帮助文档不存在: ", manual);
        return;
    }
    if (!openWithDefaultHandler(QUrl::fromLocalFile(manual).toString()))
        logLine(kInfo, "无法打开帮助文档");
}

void openSupportForum(const QString& url) {
    const QUrl address = QUrl::fromUserInput(url.trimmed());
    if (!openWithDefaultHandler(address.toString(QUrl::FullyEncoded)))
        logLine(kInfo, "无法打开用户反馈地址: ", url);
}

}  // namespace tavrisk
