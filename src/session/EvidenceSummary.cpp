/*
 * Builds the evidence summary PDF in memory and writes it only when every recorded file is still
 * the one that was hashed. writeEvidenceSummary opens each listed file once through openVerified
 * and uses the video lengths read from those handles to choose the picture interval. It then draws
 * the facts and the contact sheet planned by planSheet through SummaryPages into a QBuffer. After
 * drawing, stillUnchanged checks each handle again, and only then is the buffer written as a new
 * file; summaryListedHashes reads the digests back from the document's XMP metadata rather than
 * from its pages.
 */
#include "session/EvidenceSummary.h"

#include "base/RunLog.h"
#include "engine/ThumbnailReader.h"
#include "platform/ReadOnlyFile.h"
#include "platform/RegularFile.h"
#include "session/EvidenceSummaryPages.h"
#include "evidence/SummaryXmp.h"
#include "session/HashReport.h"
#include "session/HashedFiles.h"
#include "session/StatusText.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <cstring>
#include <QPageLayout>
#include <QPageSize>

#include <memory>

namespace tavrisk {
namespace {

// The size asked of the decoder for each picture, 16:9; SummaryPages scales it again to fit its
// slot, keeping the aspect ratio.
constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 270;
// Decoding on from a group's key picture costs about a millisecond a frame
// for a 1080p screen: two seconds of video keeps a picture near 30 ms, so
// the whole sheet stays linear in its pictures, not in the video's length.
constexpr std::int64_t kMaxForwardMs = 2000;

// A recorded file opened once, checked to be the file that was hashed, and
// read from that handle alone.
struct OpenedVideo {
    ReadOnlyFile file;
    FileIdentity identity;
    // Reads from `file` itself, so every picture comes from the checked handle; it stays set when
    // it cannot decode, with durationMs left at 0, and such a file then takes no time on the
    // sheet's timeline and gets no pictures.
    std::unique_ptr<ThumbnailReader> reader;
    std::int64_t durationMs = 0;
};

// An unknown hash, a failed open or an identity differing from the hashed one each refuse the
// whole summary; a file that opens but does not decode is only logged, so it is still listed with
// its digest.
bool openVerified(const SummaryFile& listed, OpenedVideo& video, QString* error) {
    const std::optional<FileIdentity> hashed = hashedIdentity(listed.path, listed.hash);
    int openError = 0;
    video.file = ReadOnlyFile::open(listed.path, &openError);
    video.identity = video.file.identity();
    if (!hashed || !video.file.isOpen() || video.identity != *hashed) {
        *error = QString::fromUtf8("文件在计算哈希值后已被改动或无法打开: ") + listed.path;
        return false;
    }
    video.reader = std::make_unique<ThumbnailReader>(video.file, video.identity.size);
    if (video.reader->open())
        video.durationMs = video.reader->durationMs();
    else
        logLine(kErr, "摘要缩略图: 无法解码 ", listed.path, " ", video.reader->error());
    return true;
}

// Runs after drawing, so a file changed while its pictures were decoded fails the summary; index i
// of videos matches index i of facts.files.
bool stillUnchanged(const std::vector<OpenedVideo>& videos, const SummaryFacts& facts, QString* error) {
    for (std::size_t i = 0; i < videos.size(); ++i)
        if (videos[i].file.identity() != videos[i].identity) {
            *error = QString::fromUtf8("文件在生成摘要时被改动: ") + facts.files[i].path;
            return false;
        }
    return true;
}

QString fileName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

QString pauseText(const SummaryPause& pause) {
    if (!pause.to.isValid())
        return reportTimeText(pause.from) + QString::fromUtf8("暂停录制，录像在暂停中结束");
    return reportTimeText(pause.from) + QString::fromUtf8("暂停录制，") + reportTimeText(pause.to) +
           QString::fromUtf8("继续录制");
}

void drawFacts(SummaryPages& pages, const SummaryFacts& facts, std::int64_t videoMs, int interval) {
    pages.title(QString::fromUtf8("录像证据摘要"));
    pages.fact(QString::fromUtf8("程序"), "Tavrisk " + facts.programVersion);
    pages.fact(QString::fromUtf8("主机"), facts.host);
    pages.fact(QString::fromUtf8("用户"), facts.user);
    pages.fact(QString::fromUtf8("录像开始时间"), reportTimeText(facts.start));
    if (facts.pauses.empty())
        pages.note(QString::fromUtf8("录制期间无任何暂停"), false);
    for (const SummaryPause& pause : facts.pauses)
        pages.note(pauseText(pause), false);
    pages.fact(QString::fromUtf8("录像结束时间"), reportTimeText(facts.end));
    pages.fact(QString::fromUtf8("录制时长(不含暂停)"), formatDuration(facts.recordedMs / 1000));
    pages.fact(QString::fromUtf8("视频总时长"), formatDuration(videoMs / 1000));
    // Each file is floored to whole kilobytes before summing, as the per-file sizes listed below
    // are, so the total equals the sum of the listed figures.
    std::int64_t kiloBytes = 0;
    for (const SummaryFile& file : facts.files)
        kiloBytes += file.bytes / 1024;
    pages.fact(QString::fromUtf8("视频总大小"), formatSize(double(kiloBytes)));
    const QRect& area = facts.captureRect;
    pages.fact(QString::fromUtf8("录制区域"), QString::fromUtf8("左上角 (%1, %2)，宽 %3，高 %4")
                                                  .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
    pages.fact(QString::fromUtf8("屏幕"), facts.screenText);
    if (facts.signingKeyFingerprint)
        pages.fact(QString::fromUtf8("签名密钥指纹"), *facts.signingKeyFingerprint);
    if (facts.timestampStatus)
        pages.fact(QString::fromUtf8("可信时间戳"), *facts.timestampStatus);
    // Notes starting with either warning prefix are drawn in red.
    for (const QString& note : facts.notes)
        pages.note(note, note.startsWith(QString::fromUtf8("警告")) || note.startsWith(QString::fromUtf8("注意")));
    pages.heading(QString::fromUtf8("生成视频文件总数：%1 ,其文件名和SHA256哈希值分别为：").arg(facts.files.size()));
    for (std::size_t i = 0; i < facts.files.size(); ++i)
        pages.fileEntry(int(i) + 1, facts.files[i], formatSize(double(facts.files[i].bytes / 1024)));
    pages.heading(QString::fromUtf8("缩略图：每 %1 秒一张，按文件顺序排列").arg(interval));
}

QString clockText(const QDateTime& when) { return when.toString("MM-dd hh:mm:ss"); }

// Time within the file to a tenth of a second: 75 340 ms gives formatDuration(75) followed by
// ".3"; the file is numbered only when there are several.
QString fileTimeText(const SummaryFacts& facts, int file, std::int64_t ms) {
    const QString tenth = QString::number((ms % 1000) / 100);
    const QString where = facts.files.size() > 1 ? QString::fromUtf8("文件%1 ").arg(file + 1) : QString::fromUtf8("文件内 ");
    return where + formatDuration(ms / 1000) + "." + tenth;
}

// Draws the sheet, each picture decoded from its file's verified handle.
void drawSheet(SummaryPages& pages, const SummaryFacts& facts, std::vector<OpenedVideo>& videos,
               const std::vector<SheetCell>& cells, int interval) {
    pages.sheetHeading(QString::fromUtf8("缩略图（每 %1 秒一张）").arg(interval));
    // fileStart[i] is where file i begins on the recorded timeline, summed from the same durations
    // planSheet gets, so fileStart plus a time in the file is what wallTimeAt expects.
    std::vector<std::int64_t> fileStart(videos.size(), 0);
    for (std::size_t i = 1; i < videos.size(); ++i)
        fileStart[i] = fileStart[i - 1] + videos[i - 1].durationMs;
    // The file and time of the last picture drawn, to notice the decoder handing back an already
    // shown key picture for a later cell.
    std::int64_t shownFile = -1;
    std::int64_t shownMs = -1;
    for (const SheetCell& cell : cells) {
        if (cell.kind == SheetCell::Kind::Pause) {
            pages.sheetCell(cell, QString::fromUtf8("暂停 ") + clockText(cell.pause.from),
                            cell.pause.to.isValid() ? QString::fromUtf8("继续 ") + clockText(cell.pause.to)
                                                    : QString::fromUtf8("录像在暂停中结束"),
                            QImage());
            continue;
        }
        if (cell.kind == SheetCell::Kind::FileStart) {
            pages.sheetCell(cell, QString::fromUtf8("文件%1开始 ").arg(cell.file + 1) +
                                      clockText(wallTimeAt(facts, cell.recordedMs)),
                            fileName(facts.files[cell.file].path), QImage());
            continue;
        }
        OpenedVideo& video = videos[cell.file];
        std::optional<DecodedPicture> picture;
        // The picture carries its own timeMs, which need not equal cell.fileMs; the captions below
        // use that time.
        if (video.reader && video.durationMs > 0)
            picture = video.reader->pictureAt(cell.fileMs, kPictureWidth, kPictureHeight, kMaxForwardMs);
        // A long group gives its key picture for several times: it is shown
        // once, and the next group's start stands for a later time when it
        // comes before the next picture's.
        if (picture && shownFile == cell.file && shownMs >= picture->timeMs) {
            picture = video.reader->keyPictureFrom(cell.fileMs, kPictureWidth, kPictureHeight);
            // The cell is dropped when no later key picture exists or it lies at or past the next
            // cell's time, so one picture never stands for two cells. Example: interval 10 s, cell
            // at 40 000 ms, key picture at 52 000 ms: 52 000 >= 50 000, so the cell is skipped.
            if (!picture || picture->timeMs >= cell.fileMs + std::int64_t(interval) * 1000)
                continue;
        }
        std::int64_t pictureMs = cell.fileMs;
        QImage image;
        if (picture) {
            pictureMs = picture->timeMs;
            shownFile = cell.file;
            shownMs = picture->timeMs;
            // The QImage only wraps picture->rgb, which goes away with `picture`; copy() makes the
            // image own its pixels.
            image = QImage(picture->rgb.data(), picture->width, picture->height, picture->stride,
                           QImage::Format_RGB888).copy();
        }
        pages.sheetCell(cell, clockText(wallTimeAt(facts, fileStart[cell.file] + pictureMs)),
                        fileTimeText(facts, cell.file, pictureMs), image);
    }
}

std::vector<std::pair<QString, QString>> listedFiles(const SummaryFacts& facts) {
    std::vector<std::pair<QString, QString>> files;
    for (const SummaryFile& file : facts.files)
        files.emplace_back(fileName(file.path), file.hash);
    return files;
}

}  // namespace

QString summaryPdfPath(const QString& lastPath) { return lastPath + ".pdf"; }

bool writeEvidenceSummary(const SummaryFacts& facts, QString* error) {
    std::vector<OpenedVideo> videos(facts.files.size());
    for (std::size_t i = 0; i < facts.files.size(); ++i)
        if (!openVerified(facts.files[i], videos[i], error))
            return false;
    std::int64_t videoMs = 0;
    for (const OpenedVideo& video : videos)
        videoMs += video.durationMs;
    std::vector<std::int64_t> lengths;
    for (const OpenedVideo& video : videos)
        lengths.push_back(video.durationMs);
    // One cell per pause, plus one per file only when there are several, matching the marks
    // planSheet adds; these come out of the picture budget.
    const int markers = int(facts.pauses.size()) + (facts.files.size() > 1 ? int(facts.files.size()) : 0);
    const int interval = facts.thumbnailSeconds > 0 ? facts.thumbnailSeconds : summaryIntervalSeconds(videoMs, markers);

    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        // The PDF is built in `document` inside this block; leaving it ends the painter, finishing
        // the PDF data before the re-check and the write, so nothing reaches disk when a check
        // fails.
        QPdfWriter writer(&document);
        // Resolution and layout must be set before SummaryPages starts its painter, which reads
        // the drawing area once; sheetPictureOnPageMm assumes this same A4 layout.
        writer.setResolution(kSummaryDpi);
        const QMarginsF margins(kSummaryMarginMm, kSummaryMarginMm, kSummaryMarginMm, kSummaryMarginMm);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));
        const QString title = QString::fromUtf8("录像证据摘要 ") + fileName(facts.lastPath);
        writer.setTitle(title);
        writer.setCreator("Tavrisk " + facts.programVersion);
        writer.setDocumentXmpMetadata(summaryXmp(title, "Tavrisk " + facts.programVersion, listedFiles(facts)));
        SummaryPages pages(writer);
        if (!pages.isActive()) {
            *error = QString::fromUtf8("无法生成PDF");
            return false;
        }
        drawFacts(pages, facts, videoMs, interval);
        drawSheet(pages, facts, videos, planSheet(facts, lengths, interval), interval);
    }
    if (!stillUnchanged(videos, facts, error))
        return false;
    // A non-zero result is an error number, shown through strerror.
    const int written = writeWholeNewFile(summaryPdfPath(facts.lastPath), document.data());
    if (written != 0) {
        *error = QString::fromUtf8("摘要文件未能写入: ") + summaryPdfPath(facts.lastPath) + " (" +
                 QString::fromLocal8Bit(strerror(written)) + ")";
        return false;
    }
    return true;
}

std::optional<QMap<QString, QString>> summaryListedHashes(const QString& pdfPath) {
    QByteArray content;
    // Far above any summary: 20 pages of small pictures.
    if (readRegularFile(pdfPath, 256 * 1024 * 1024, &content) != RegularFileStatus::Read)
        return std::nullopt;
    return filesFromSummaryXmp(content);
}

}  // namespace tavrisk
