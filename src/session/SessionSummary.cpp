#include "session/SessionSummary.h"

#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/Clock.h"
#include "platform/MemoryHeadroom.h"
#include "platform/RegularFile.h"
#include "platform/UserIdentity.h"
#include "session/EvidenceSummary.h"
#include "recording/HashedFiles.h"
#include "session/RecordingSession.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace tavrisk {
namespace {

// Room the PDF writer gets to work in.  A sheet of 800×800 thumbnails took
// some 57 MB more address space under Qt 6 (a new 64 MB malloc heap for the
// thread among it), and ended the process with less.
constexpr std::size_t kSummaryHeadroomBytes = std::size_t(96) << 20;

// The toolkit's GUI side, where a process has one (tests of the session may
// run on a core application alone).
bool haveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

const char* const kStampFormat = "yyyy年MM月dd日hh时mm分ss秒";

QDateTime parseStamp(const QString& text) {
    return QDateTime::fromString(text, QString::fromUtf8(kStampFormat));
}

// The pause log as the session writes it: "<stamp>暂停录制,\t<stamp>继续录制"
// a line, the last without its resume when the recording stopped paused.
std::vector<SummaryPause> pausesOf(const QString& pauseText) {
    static const QRegularExpression stamp(QString::fromUtf8("\\d{4}年\\d{2}月\\d{2}日\\d{2}时\\d{2}分\\d{2}秒"));
    std::vector<SummaryPause> pauses;
    for (const QString& line : pauseText.split('\n', Qt::SkipEmptyParts)) {
        QRegularExpressionMatchIterator it = stamp.globalMatch(line);
        SummaryPause pause;
        if (it.hasNext())
            pause.from = parseStamp(it.next().captured());
        if (it.hasNext())
            pause.to = parseStamp(it.next().captured());
        if (pause.from.isValid())
            pauses.push_back(pause);
    }
    return pauses;
}

// The end the report states, so that both documents agree to the second.
QDateTime reportedEnd(const QString& lastPath) {
    QByteArray report;
    if (readRegularFile(lastPath + ".log.txt", 1024 * 1024, &report) == RegularFileStatus::Read) {
        const QString marker = QString::fromUtf8("录像结束时间为");
        for (const QString& line : QString::fromUtf8(report).split('\n'))
            if (line.startsWith(marker))
                return parseStamp(line.mid(marker.size()).trimmed());
    }
    return wallNow();
}

// The key and the timestamp as the sealed report states them: the summary
// is made after the seal, so both are final.
void addSealFacts(const EvidenceFacts& seal, SummaryFacts& facts) {
    facts.signingKeyFingerprint = seal.keyFingerprint.isEmpty()
                                      ? QString::fromUtf8("未能签名 (") + seal.keyProblem + ")"
                                      : seal.keyFingerprint;
    if (!seal.timestampFile.isEmpty())
        facts.timestampStatus = QFileInfo(seal.timestampFile).fileName() + QString::fromUtf8("，时间 ") + seal.timestampTime;
    else if (seal.timestampAsked)
        facts.timestampStatus = QString::fromUtf8("未取得 (") + seal.timestampProblem + ")";
}

SummaryFacts factsOf(RecordingSession& session, const FinishedRecording& done) {
    SummaryFacts facts;
    facts.lastPath = done.lastPath;
    facts.programVersion = programVersion;
    facts.host = currentHostName();
    facts.user = currentUserName();
    facts.start = parseStamp(done.startText);
    facts.end = reportedEnd(done.lastPath);
    facts.pauses = pausesOf(done.pauseText);
    facts.recordedMs = done.totalRecordedMs;
    facts.captureRect = done.captureRect;
    facts.screenText = done.screenText;
    facts.notes = done.notes;
    facts.thumbnailSeconds = done.pdfThumbnailSeconds;
    const QMap<QString, QString> digests = session.fileDigests(done.serial);
    const QStringList paths = done.filePaths.isEmpty() ? recordingFilePaths(done.lastPath, done.fileCount)
                                                       : done.filePaths;
    for (const QString& path : paths) {
        if (!digests.contains(path))
            continue;  // never hashed: the report names it, the summary cannot show it
        SummaryFile file{path, digests.value(path), 0};
        if (const std::optional<FileIdentity> identity = hashedIdentity(path, file.hash))
            file.bytes = identity->size;
        facts.files.push_back(file);
    }
    for (const QString& path : session.unfinishedFiles(done.serial))
        facts.notes << QString::fromUtf8("警告: 视频文件未能正常结束: ") + path;
    if (done.seal)
        addSealFacts(done.seal->facts(), facts);
    return facts;
}

}  // namespace

void writeRecordingSummary(RecordingSession& session, const FinishedRecording& done) {
    if (!done.pdfSummary)
        return;
    // Fonts and the PDF writer need the toolkit's GUI side.
    if (!haveGuiApplication()) {
        logLine(kNotice, "证据摘要未生成: ", "没有图形界面程序对象");
        return;
    }
    const SummaryFacts facts = factsOf(session, done);
    if (facts.files.empty())
        return;
    // Files the encoder could not finish hold no pictures worth a sheet, and
    // a run that lost them all is usually one short of memory, where the PDF
    // writer would end the process; the report already says what happened.
    const QStringList unfinished = session.unfinishedFiles(done.serial);
    if (std::all_of(facts.files.begin(), facts.files.end(),
                    [&](const SummaryFile& file) { return unfinished.contains(file.path); })) {
        logLine(kNotice, "证据摘要未生成: ", "没有正常结束的视频文件");
        return;
    }
    // The PDF writer ends the process when an allocation fails: short of
    // memory, the sheet is left out and the recording's own report stands.
    if (!memoryHeadroom(kSummaryHeadroomBytes)) {
        logLine(kNotice, "证据摘要未生成: ", "内存不足");
        return;
    }
    QString error;
    if (writeEvidenceSummary(facts, &error))
        logLine(kInfo, "证据摘要已生成: ", summaryPdfPath(done.lastPath));
    else
        logLine(kErr, "证据摘要未能生成: ", error);
}

QString screensShowing(const QRect& area) {
    if (!haveGuiApplication())
        return {};
    QStringList names;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (g.intersects(area))
            names << QStringLiteral("%1 (%2, %3, %4×%5)").arg(screen->name()).arg(g.x()).arg(g.y())
                         .arg(g.width()).arg(g.height());
    }
    return names.join(QStringLiteral("; "));
}

}  // namespace tavrisk
