#include "app/CommandLine.h"

#include "app/FileType.h"
#include "app/WaterMarkType.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace tavrisk {
namespace {

struct OptionSpec {
    const char* name;
    const char* help;       // UTF-8
    const char* valueName;  // UTF-8; nullptr for a flag
};

// In the order they are registered and applied: watermarkType before watermark.
constexpr OptionSpec kOptions[] = {
    {"filePath", "output file path", "output.mkv"},
    {"screenIndex", "which monitor to recored", "0"},
    {"allScreen", "to recored all monitors", "0"},
    {"videoFrameRate", "video frame rate", "15"},
    {"videoQuality", "video quality,range [1,100]", "20"},
    {"audioDev", "which aduio dev to record", "声卡(电脑播放的声音)"},
    {"showTask", "whether to recored task colunm", "true"},
    {"watermarkType", "set watermark type", "1:text; 2: picture"},
    {"watermark", "add watermark to output video", "hello world"},
    {"maxSingleFileSize", "max single file size, range [1,102400]MB", "1024"},
    {"maxSingleFileTime", "max single file duration, range [1,720]小时", "12"},
    {"stop",
     "specify instance id to stop recored and exit program normally as pargram instance could be more "
     "than one",
     nullptr},
    {"instanceId", "program instance id, used for stop", "Tavrisk"},
    {"cmdMode", "", nullptr},
};

void setUp(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    for (const OptionSpec& option : kOptions) {
        const QString help = QString::fromUtf8(option.help);
        if (option.valueName)
            parser.addOption(QCommandLineOption(option.name, help, QString::fromUtf8(option.valueName)));
        else
            parser.addOption(QCommandLineOption(option.name, help));
    }
}

int toInt(const QString& text) { return text.toInt(nullptr, 10); }  // not a number: 0

bool isTrue(const QString& text) { return text == QLatin1String("true"); }

// A relative path counts from the caller's directory (none given: as it is).
QString fromCaller(const QString& path, const QString& callerDirectory) {
    if (callerDirectory.isEmpty() || path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(callerDirectory).absoluteFilePath(path));
}

void apply(const QCommandLineParser& parser, RecordConfig& config, const QString& callerDirectory) {
    auto given = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    if (given("filePath"))
        config.filePath = fromCaller(value("filePath"), callerDirectory);
    if (given("screenIndex"))
        config.screenIndex = toInt(value("screenIndex"));
    if (given("allScreen"))
        config.allScreen = isTrue(value("allScreen"));
    if (given("videoFrameRate"))
        config.videoFrameRate = toInt(value("videoFrameRate"));
    if (given("videoQuality"))
        config.videoQuality = toInt(value("videoQuality"));
    if (given("audioDev"))
        config.audioDev = value("audioDev");
    if (given("showTask"))
        config.showTask = isTrue(value("showTask"));
    if (given("watermarkType"))
        config.waterMarkType = toInt(value("watermarkType"));
    if (given("watermark")) {
        const WaterMarkType type = waterMarkTypeOf(config.waterMarkType);
        if (type == WaterMarkType::Text)
            config.textWaterMark = value("watermark");
        else if (type == WaterMarkType::Picture)
            config.picWaterMark = fromCaller(value("watermark"), callerDirectory);
    }
    if (given("maxSingleFileSize")) {
        config.maxSingleFileSize = toInt(value("maxSingleFileSize"));
        config.splitBySize = true;
    }
    if (given("maxSingleFileTime")) {
        config.maxSingleFileTime = toInt(value("maxSingleFileTime"));
        config.splitByTime = true;
    }
    if (given("stop"))
        config.stop = true;
    if (given("instanceId"))
        config.instanceId = value("instanceId");
}

}  // namespace

RecordConfig parseCommandLine(QCoreApplication& application, const QString& callerDirectory) {
    RecordConfig config = loadConfig();
    QCommandLineParser parser;
    setUp(parser);
    parser.process(application);
    apply(parser, config, callerDirectory);
    return config;
}

RecordConfig parseCommandLine(const QStringList& arguments, RecordConfig start, const QString& callerDirectory) {
    QCommandLineParser parser;
    setUp(parser);
    parser.process(arguments);
    apply(parser, start, callerDirectory);
    return start;
}

void applyFilePath(RecordConfig& config) {
    if (config.filePath.isEmpty())
        return;
    QString directory = QFileInfo(config.filePath).absolutePath();
    if (!directory.endsWith('/'))
        directory += '/';
    config.outDir = directory;
    // Only a name without any extension keeps the stored type.  An extension
    // we do not write (".FLV", ".avi") gives MKV rather than the stored type.
    if (const std::optional<FileType> type = fileTypeOfPath(config.filePath))
        config.fileType = int(*type);
}

}  // namespace tavrisk
