#include "session/HashReport.h"

#include "base/DataDirectory.h"
#include "platform/WholeFile.h"
#include "platform/Clock.h"
#include "session/StatusText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdlib>

namespace tavrisk {
namespace {

constexpr std::int64_t kWarningDifferenceSeconds = 900;

}  // namespace

QString reportTimeText(const QDateTime& when) {
    return when.toString(QString::fromUtf8("yyyy年MM月dd日hh时mm分ss秒"));
}

namespace {

// "0" + number cut to `digits`, but never cutting off digits of the number
// itself (only an implausible 10000 hours or more would need it).
struct DurationLine {
    QString text;
    bool warn = false;
};

// Video duration found in the files against the recorded time.
DurationLine durationLine(const HashReportValues& values, const QMap<QString, QString>& digests) {
    const std::int64_t recorded = values.totalRecordedMs / 1000;
    const QStringList probed = values.fileCount < 2 ? QStringList{values.lastPath} : digests.keys();
    std::int64_t video = 0;
    for (const QString& path : probed) {
        const std::int64_t seconds = probeDuration(path);
        if (seconds == 0) return {formatDuration(recorded), false};
        video += seconds;
    }
    if (probed.isEmpty()) return {formatDuration(recorded), false};
    return {formatDuration(video), std::llabs(recorded - video) > kWarningDifferenceSeconds};
}

QString sizeText(const HashReportValues& values) {
    const std::int64_t lastKB = QFileInfo(values.lastPath).size() / 1024;
    return formatSize(static_cast<double>(lastKB + values.closedSegmentsKB));
}

// GNU sha256sum's form; names with a backslash or a line break are escaped
// and the line is marked with a leading backslash.
QString manifestLine(const QString& hash, const QString& name) {
    if (!name.contains('\\') && !name.contains('\n')) return hash + "  " + name + "\n";
    QString escaped = name;
    escaped.replace("\\", "\\\\").replace("\n", "\\n");
    return "\\" + hash + "  " + escaped + "\n";
}

QByteArray manifestText(const QString& lastPath, const QMap<QString, QString>& digests) {
    const QDir folder = QFileInfo(lastPath).absoluteDir();
    QByteArray text;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it)
        text += manifestLine(it.value(), folder.relativeFilePath(QFileInfo(it.key()).absoluteFilePath()))
                    .toUtf8();
    return text;
}

QString reportText(const HashReportValues& values, const QMap<QString, QString>& digests,
                   const QStringList& unfinished, const QStringList& evidence) {
    const DurationLine duration = durationLine(values, digests);
    QString text;
    QTextStream out(&text);
    out << "Tavrisk " << programVersion << '\n';
    out << QString::fromUtf8("录像开始时间为") << values.startText << '\n';
    if (values.pauseLog.isEmpty())
        out << QString::fromUtf8("录制期间无任何暂停") << '\n';
    else
        out << values.pauseLog << (values.pauseLog.endsWith('\n') ? "" : "\n");
    for (const QString& note : values.notes)
        out << note << '\n';
    out << QString::fromUtf8("录像结束时间为") << reportTimeText(wallNow()) << "\n\n";
    out << QString::fromUtf8("视频总时长：") << duration.text << '\n';
    out << QString::fromUtf8("视频总大小：") << sizeText(values) << '\n';
    out << QString::fromUtf8("生成视频文件总数：") << values.fileCount
        << QString::fromUtf8(" ,其文件名和SHA256哈希值分别为：") << '\n';
    const int width = values.lastPath.size() + 10;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it)
        out << "    " << it.key().leftJustified(width) << it.value().leftJustified(width) << '\n';
    if (duration.warn || !unfinished.isEmpty())
        out << '\n' << QString(100, '-') << '\n';
    if (duration.warn)
        out << QString::fromUtf8("警告: 录制时长与生成的视频总时长相差超过15分钟") << '\n';
    // A file whose writing broke off (full disk, write error, deleted) is
    // named, so that nobody takes its digest for a complete recording.
    for (const QString& path : unfinished)
        out << QString::fromUtf8("警告: 视频文件未能正常结束: ") << path << '\n';
    if (!evidence.isEmpty())
        out << '\n' << evidence.join('\n') << '\n';
    out.flush();
    return text;
}

}  // namespace

bool writeHashReport(const HashReportValues& values, const QMap<QString, QString>& digests) {
    const QStringList unfinished = values.unfinishedFiles ? values.unfinishedFiles() : QStringList();
    // Each is written whole under a new name or not at all; an existing file
    // or link of that name is left as it is.
    // The manifest also lists the audit log, so that a timestamp over it
    // covers everything; the report names what was sealed and how.
    QMap<QString, QString> listed = digests;
    if (values.seal)
        listed.insert(values.seal->finishLog(digests, unfinished));
    const QString manifestPath = values.lastPath + ".sha256";
    const QByteArray manifestBytes = manifestText(values.lastPath, listed);
    const bool manifest = writeWholeNewFile(manifestPath, manifestBytes) == 0;
    const QStringList evidence =
        values.seal && manifest ? values.seal->sealManifest(manifestPath, manifestBytes) : QStringList();
    const QString reportPath = values.lastPath + ".log.txt";
    const bool report = writeWholeNewFile(reportPath, reportText(values, digests, unfinished, evidence).toUtf8()) == 0;
    if (values.seal)
        values.seal->signAll(report ? reportPath : QString(), manifest ? manifestPath : QString());
    return manifest && report;
}

}  // namespace tavrisk
