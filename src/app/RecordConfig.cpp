/*
 * Reads and writes the user's settings as a flat JSON object in the data directory. loadConfig
 * reads the file through a size-capped regular-file read and hands the bytes to configFromJson,
 * which starts from a default RecordConfig and lets each key overwrite its field only when the
 * JSON value has the expected type. configToJson turns a record back into that object, and
 * saveConfig writes it after putting in the live screen-cast token when the portal backend is in
 * use. All the read helpers share one rule: a missing or mistyped key leaves the field as it was.
 */
#include "app/RecordConfig.h"

#include "platform/ScreenCast.h"

#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace tavrisk {
namespace {

// Only a JSON number replaces the field, so a string such as "30", a null or a missing key leaves
// the default in place.
void readInt(const QJsonObject& object, const char* key, int& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        field = value.toInt();  // a fraction or an out-of-range number gives 0
}

// The stored number as it is, named or not (see RecordConfig).
template <typename Enum>
void readEnum(const QJsonObject& object, const char* key, Enum& field) {
    // Starts from the field's current value so that a missing or non-numeric key keeps the
    // default; any number, named or not, is cast back into the enum unchanged.
    int stored = int(field);
    readInt(object, key, stored);
    field = Enum(stored);
}

void readBool(const QJsonObject& object, const char* key, bool& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        field = value.toBool();
}

void readString(const QJsonObject& object, const char* key, QString& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        field = value.toString();
}

// An array replaces the whole list and keeps only its numeric elements, in order: [17, "x", 88]
// gives {17, 88}, and an empty array gives an empty hotkey. Anything other than an array keeps the
// default list.
void readKeys(const QJsonObject& object, const char* key, QList<int>& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return;
    field.clear();
    for (const QJsonValue element : value.toArray()) {
        if (element.isDouble())
            field.append(element.toInt());
    }
}

QJsonArray keysToJson(const QList<int>& keys) {
    QJsonArray array;
    for (int key : keys)
        array.append(key);
    return array;
}

// Lets the stored directory be joined to a file name by plain concatenation: "/home/u/out" becomes
// "/home/u/out/", while an empty directory stays empty rather than turning into the root "/".
QString withTrailingSlash(const QString& directory) {
    if (directory.isEmpty() || directory.endsWith('/'))
        return directory;
    return directory + '/';
}

}  // namespace

QString configFilePath() { return dataDirectory() + "SRConfig.json"; }

RecordConfig configFromJson(const QByteArray& content) {
    RecordConfig config;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError || !document.isObject())
        return config;
    const QJsonObject object = document.object();
    // Each key is read on its own, so the order of these reads does not matter; a key the file has
    // but this list lacks is ignored, and a field whose key is absent keeps its default.
    readString(object, "outDir", config.outDir);
    readString(object, "audioDev", config.audioDev);
    readEnum(object, "fileType", config.fileType);
    readInt(object, "videoFrameRate", config.videoFrameRate);
    readInt(object, "videoQuality", config.videoQuality);
    readInt(object, "maxSingleFileSize", config.maxSingleFileSize);
    readInt(object, "maxSingleFileTime", config.maxSingleFileTime);
    readBool(object, "reachTimeStop", config.reachTimeStop);
    readBool(object, "showTask", config.showTask);
    readBool(object, "showFolder", config.showFolder);
    readBool(object, "pdfSummary", config.pdfSummary);
    readInt(object, "pdfThumbnailSeconds", config.pdfThumbnailSeconds);
    readEnum(object, "waterMarkType", config.waterMarkType);
    readString(object, "textWaterMark", config.textWaterMark);
    readString(object, "picWaterMark", config.picWaterMark);
    readBool(object, "useCamera", config.useCamera);
    readString(object, "videoDev", config.videoDev);
    readString(object, "rtmpServer", config.rtmpServer);
    readBool(object, "checkUpdate", config.checkUpdate);
    readBool(object, "checkBeta", config.checkBeta);
    readString(object, "supportForumUrl", config.supportForumUrl);
    readString(object, "updaterClientSecret", config.updaterClientSecret);
    readBool(object, "splitBySize", config.splitBySize);
    readBool(object, "splitByTime", config.splitByTime);
    readBool(object, "picUseWater", config.picUseWater);
    readKeys(object, "hotKey", config.keys.hotKey);
    readKeys(object, "stopKey", config.keys.stopKey);
    readKeys(object, "regKey", config.keys.regKey);
    readKeys(object, "screen1Key", config.keys.screen1Key);
    readKeys(object, "screen2Key", config.keys.screen2Key);
    readString(object, "screenCastToken", config.screenCastToken);
    readString(object, "signingKey", config.signingKey);
    readString(object, "timestampServer", config.timestampServer);
    return config;
}

RecordConfig loadConfig() {
    QByteArray content;
    // The cap means an oversized file is reported as TooLarge instead of being read in full.
    const RegularFileStatus status = readRegularFile(configFilePath(), kMaxConfigBytes, &content);
    if (status != RegularFileStatus::Read) {
        logLine(kErr, "config文件读取失败");
        // Why, for whoever reads the log: a FIFO or a device file under this
        // name would have held start-up forever, a huge file for minutes.
        if (status == RegularFileStatus::NotRegular)
            logLine(kInfo, "config文件不是普通文件, 使用默认设置");
        else if (status == RegularFileStatus::TooLarge)
            logLine(kInfo, "config文件超过大小上限, 使用默认设置, 上限(字节): ", kMaxConfigBytes);
        // Any status other than Read, a missing file on a first run included, logs the error line
        // and falls back to all defaults.
        return RecordConfig{};
    }
    return configFromJson(content);
}

QJsonObject configToJson(const RecordConfig& config) {
    QJsonObject object;
    object.insert("videoFrameRate", config.videoFrameRate);
    object.insert("videoQuality", config.videoQuality);
    // Enums are stored as their raw numbers, so an unnamed value kept by readEnum is written back
    // exactly as it was read.
    object.insert("waterMarkType", int(config.waterMarkType));
    object.insert("maxSingleFileSize", config.maxSingleFileSize);
    object.insert("maxSingleFileTime", config.maxSingleFileTime);
    object.insert("fileType", int(config.fileType));
    object.insert("useCamera", config.useCamera);
    object.insert("showTask", config.showTask);
    object.insert("showFolder", config.showFolder);
    object.insert("signingKey", config.signingKey);
    object.insert("timestampServer", config.timestampServer);
    object.insert("pdfSummary", config.pdfSummary);
    object.insert("pdfThumbnailSeconds", config.pdfThumbnailSeconds);
    object.insert("checkUpdate", config.checkUpdate);
    object.insert("checkBeta", config.checkBeta);
    object.insert("supportForumUrl", config.supportForumUrl);
    object.insert("updaterClientSecret", config.updaterClientSecret);
    object.insert("splitBySize", config.splitBySize);
    object.insert("splitByTime", config.splitByTime);
    object.insert("reachTimeStop", config.reachTimeStop);
    object.insert("picUseWater", config.picUseWater);
    object.insert("videoDev", config.videoDev);
    object.insert("audioDev", config.audioDev);
    object.insert("textWaterMark", config.textWaterMark);
    object.insert("picWaterMark", config.picWaterMark);
    // Only the stored copy gains the trailing slash; the record passed in is not changed.
    object.insert("outDir", withTrailingSlash(config.outDir));
    object.insert("rtmpServer", config.rtmpServer);
    object.insert("hotKey", keysToJson(config.keys.hotKey));
    object.insert("stopKey", keysToJson(config.keys.stopKey));
    object.insert("regKey", keysToJson(config.keys.regKey));
    object.insert("screen1Key", keysToJson(config.keys.screen1Key));
    object.insert("screen2Key", keysToJson(config.keys.screen2Key));
    object.insert("screenCastToken", config.screenCastToken);
    return object;
}

void saveConfig(const RecordConfig& config) {
    const QString directory = dataDirectory();
    // The directory may not exist yet on a first run, and opening the file inside it would fail
    // without it.
    if (!QDir().mkpath(directory)) {
        logLine(kErr, "创建配置文件目录失败: ", directory);
        return;
    }
    QFile file(configFilePath());
    // The file is truncated and the whole object rewritten, so keys that configToJson does not
    // produce are dropped from the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logLine(kErr, "config文件写失败");
        return;
    }
    // The screen cast's token changes under the running program; the newest
    // one is what the next run needs.
    RecordConfig saved = config;
    // Outside the portal backend the record's own token is written back as it was.
    if (screenBackend() == ScreenBackend::ScreenCastPortal)
        saved.screenCastToken = screenCastRestoreToken();
    file.write(QJsonDocument(configToJson(saved)).toJson(QJsonDocument::Indented));
}

}  // namespace tavrisk
