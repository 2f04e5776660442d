/*
 * Keeps the screen cast portal's restore token in the settings file between runs.
 * keepScreenCastTokenInSettings gives the portal the token already stored and registers a
 * listener; each new token the portal reports is then written by storeScreenCastToken, which
 * changes only that key of the file.
 */
#include "app/ScreenCastToken.h"

#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/RegularFile.h"
#include "platform/ScreenCast.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tavrisk {

void keepScreenCastTokenInSettings() {
    if (screenBackend() != ScreenBackend::ScreenCastPortal)
        return;
    QByteArray content;
    // A missing or unreadable file seeds no token, but the listener is registered either way.
    if (readRegularFile(configFilePath(), kMaxConfigBytes, &content) == RegularFileStatus::Read)
        setScreenCastRestoreToken(configFromJson(content).screenCastToken);
    setScreenCastTokenListener([](const QString& token) { storeScreenCastToken(token); });
}

void storeScreenCastToken(const QString& token) {
    QByteArray content;
    QJsonObject object;
    if (readRegularFile(configFilePath(), kMaxConfigBytes, &content) == RegularFileStatus::Read) {
        const QJsonDocument document = QJsonDocument::fromJson(content);
        if (document.isObject())
            object = document.object();
    }
    // An empty object, whether the file was absent, unparsable or held just {}, is filled with the
    // default settings, so the file written is always a complete one.
    if (object.isEmpty())
        object = configToJson(RecordConfig{});
    object.insert("screenCastToken", token);
    if (!QDir().mkpath(dataDirectory())) {
        logLine(kErr, "创建配置文件目录失败: ", dataDirectory());
        return;
    }
    // Written whole or not at all: a crash mid-write keeps the old file.
    QSaveFile file(configFilePath());
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        logLine(kErr, "config文件写失败");
}

}  // namespace tavrisk
