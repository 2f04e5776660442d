/*
 * Builds one QCommandLineParser from a single option table, parses either the application's
 * arguments or an explicit list, and overlays the values given on a RecordConfig taken from
 * loadConfig or passed in. The same pass fills the per-run request. Numeric values go through
 * NumberReader, which leaves a field unchanged and records a message when a value is not a whole
 * number or lies out of range. Paths are made absolute against the caller's directory, and
 * applyFilePath later turns the request's file path into the output directory and container type.
 */
#include "app/CommandLine.h"

#include "app/RecordRanges.h"
#include "app/WaterMarkType.h"
#include "base/FileType.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace tavrisk {
namespace {

// Each row of the option table; a non-null valueName registers an option that takes a value, and a
// null one registers a bare flag.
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
    {"showFolder", "whether to show the recorded file in the file manager when it ends", "true"},
    {"pdfSummary", "whether to write <video>.pdf, a summary with pictures, beside the report", "true"},
    {"pdfThumbnailSeconds", "seconds between the summary's pictures, 0 for at most 20 pages", "0"},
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
    // Long-option mode makes "-filePath x" read as a long option with one dash, the form the
    // refused messages also use.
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

// Only the exact lowercase "true" counts as true; "True", "1" or "yes" give false.
bool isTrue(const QString& text) { return text == QLatin1String("true"); }

// A relative path counts from the caller's directory (none given: as it is).
// A trailing "/" says the path is a folder, and stays.
QString fromCaller(const QString& path, const QString& callerDirectory) {
    // An empty caller directory or an empty path returns the path untouched, so a relative path
    // stays relative.
    if (callerDirectory.isEmpty() || path.isEmpty())
        return path;
    // absoluteFilePath leaves an absolute path as it is, and cleanPath drops "." and ".." segments
    // and any trailing slash. For example, caller "/home/a" with "out/../rec/" becomes
    // "/home/a/rec", and the slash is then restored.
    QString absolute = QDir::cleanPath(QDir(callerDirectory).absoluteFilePath(path));
    if (path.endsWith(QLatin1Char('/')) && !absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    return absolute;
}

// A numeric option takes a whole decimal number in its range, or nothing:
// 0 for a split limit would cut a new file every few seconds for ever, and
// a text read as 0 is the same 0.
class NumberReader {
public:
    NumberReader(const QCommandLineParser& parser, QStringList& refused) : parser_(parser), refused_(refused) {}

    // An option that is absent leaves the field alone. toInt in base 10 rejects "12.5" and "abc".
    // A refused value keeps the old field and appends a line such as -maxSingleFileSize "0": a
    // whole number from L to H (MB).
    void read(const char* name, ValueRange range, const char* unit, int& field) const {
        const QString option = QString::fromLatin1(name);
        if (!parser_.isSet(option))
            return;
        const QString text = parser_.value(option);
        bool number = false;
        const int value = text.toInt(&number, 10);
        if (number && range.holds(value)) {
            field = value;
            return;
        }
        QString allowed = QStringLiteral("a whole number from %1 to %2").arg(range.low).arg(range.high);
        if (unit)
            allowed += QStringLiteral(" (%1)").arg(QLatin1String(unit));
        refused_.append(QStringLiteral("-%1 \"%2\": %3").arg(option, text, allowed));
    }

private:
    const QCommandLineParser& parser_;
    QStringList& refused_;
};

// Screens are counted from 0; whether the screen exists is known only when
// the recording starts.
constexpr ValueRange kScreenIndexRange{0, 0x7fffffff};

void apply(const QCommandLineParser& parser, CommandLineOptions& options, const QString& callerDirectory,
           QStringList& refused) {
    // settings and request alias the two halves of options, so the reads below write straight into
    // the result.
    RecordConfig& config = options.settings;
    CommandLineRequest& request = options.request;
    auto given = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const NumberReader numbers(parser, refused);
    if (given("filePath"))
        request.filePath = fromCaller(value("filePath"), callerDirectory);
    numbers.read("screenIndex", kScreenIndexRange, nullptr, request.screenIndex);
    if (given("allScreen"))
        request.allScreen = isTrue(value("allScreen"));
    numbers.read("videoFrameRate", kFrameRateRange, "frames per second", config.videoFrameRate);
    numbers.read("videoQuality", kQualityRange, nullptr, config.videoQuality);
    if (given("audioDev"))
        config.audioDev = value("audioDev");
    if (given("showTask"))
        config.showTask = isTrue(value("showTask"));
    // A script's next recording would be covered by the file manager's window.
    if (given("showFolder"))
        config.showFolder = value("showFolder") != QLatin1String("false");
    if (given("pdfSummary"))
        config.pdfSummary = value("pdfSummary") != QLatin1String("false");
    numbers.read("pdfThumbnailSeconds", kThumbnailSecondsRange, "seconds", config.pdfThumbnailSeconds);
    // The type is read into an int copy that starts from the stored type, so a refused value
    // leaves the stored type in place before it is cast back.
    int waterMarkType = int(config.waterMarkType);
    numbers.read("watermarkType", kWaterMarkTypeRange, "0 none, 1 text, 2 picture", waterMarkType);
    config.waterMarkType = WaterMarkType(waterMarkType);
    if (given("watermark")) {
        // What -watermark means depends on the type just read: text is kept as given, a picture
        // path is resolved against the caller's directory, and any other type ignores the value.
        const WaterMarkType type = waterMarkTypeOf(waterMarkType);
        if (type == WaterMarkType::Text)
            config.textWaterMark = value("watermark");
        else if (type == WaterMarkType::Picture)
            config.picWaterMark = fromCaller(value("watermark"), callerDirectory);
    }
    // Giving a split option turns splitting on even when its value is refused; the previous limit
    // then stays in force.
    if (given("maxSingleFileSize")) {
        numbers.read("maxSingleFileSize", kSplitSizeRange, "MB", config.maxSingleFileSize);
        config.splitBySize = true;
    }
    if (given("maxSingleFileTime")) {
        numbers.read("maxSingleFileTime", kSplitTimeRange, "hours", config.maxSingleFileTime);
        config.splitByTime = true;
    }
    // stop is a flag, so its presence is its whole value.
    if (given("stop"))
        request.stop = true;
    if (given("instanceId"))
        request.instanceId = value("instanceId");
}

}  // namespace

CommandLineOptions parseCommandLine(QCoreApplication& application, const QString& callerDirectory,
                                    QStringList* refused) {
    // Settings start from the stored configuration, and the request starts from its defaults.
    CommandLineOptions options{loadConfig(), {}};
    QCommandLineParser parser;
    setUp(parser);
    parser.process(application);
    QStringList ownRefused;
    // With no refused list supplied, a local list absorbs the messages and they are dropped.
    apply(parser, options, callerDirectory, refused ? *refused : ownRefused);
    return options;
}

CommandLineOptions parseCommandLine(const QStringList& arguments, RecordConfig start, const QString& callerDirectory,
                                    QStringList* refused) {
    CommandLineOptions options{std::move(start), {}};
    QCommandLineParser parser;
    setUp(parser);
    // The argument list is processed like the application's own, so its first entry is taken as
    // the program name.
    parser.process(arguments);
    QStringList ownRefused;
    apply(parser, options, callerDirectory, refused ? *refused : ownRefused);
    return options;
}

void applyFilePath(CommandLineRequest& request, RecordConfig& config) {
    QString& filePath = request.filePath;
    if (filePath.isEmpty())
        return;
    // A folder: the recording goes into it under the default name, and the
    // stored container stays.
    const QFileInfo given(filePath);
    // A trailing slash or an existing directory marks a folder. outDir becomes its cleaned
    // absolute path ending in "/", and clearing filePath leaves the default file name to be used.
    if (filePath.endsWith(QLatin1Char('/')) || given.isDir()) {
        QString folder = QDir::cleanPath(given.absoluteFilePath());
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        config.outDir = folder;
        filePath.clear();
        return;
    }
    // Otherwise the file's directory, resolved through QFileInfo against the current directory
    // when the path is still relative, becomes outDir with a trailing slash.
    QString directory = given.absolutePath();
    if (!directory.endsWith('/'))
        directory += '/';
    config.outDir = directory;
    // Only a name without any extension keeps the stored type.  An extension
    // we do not write (".FLV", ".avi") gives MKV rather than the stored type.
    if (const std::optional<FileType> type = fileTypeOfPath(filePath))
        config.fileType = *type;
}

}  // namespace tavrisk
