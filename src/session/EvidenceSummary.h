// "<last video>.pdf": a document to file with a case, beside the hash
// report.  A title page states the recording's facts as the report has them
// (times, pauses, files with their sizes and SHA-256 digests, the area, who
// recorded where, with which program) and a contact sheet follows: one
// picture per interval, each captioned with its wall-clock time and its time
// in the file.  The digests are also embedded as metadata, so that a check
// can read them back without parsing the pages.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrisk {

struct SummaryFile {
    QString path;
    QString hash;  // 64 lower-case hex digits, as the report lists it
    std::int64_t bytes = 0;
};

struct SummaryPause {
    QDateTime from;
    QDateTime to;  // invalid: the recording stopped while paused
};

struct SummaryFacts {
    QString lastPath;  // the PDF goes beside it as lastPath + ".pdf"
    QString programVersion;
    QString host;
    QString user;
    QDateTime start;
    QDateTime end;
    std::vector<SummaryPause> pauses;
    std::int64_t recordedMs = 0;  // pauses excluded
    QRect captureRect;
    QString screenText;               // which screen(s) the area lies on
    std::vector<SummaryFile> files;   // in the order they were written
    QStringList notes;                // the report's own notes and warnings
    // From an evidence chain, when the recording has one.
    std::optional<QString> signingKeyFingerprint;
    std::optional<QString> timestampStatus;
    // Seconds of recording between pictures; 0 picks the smallest usual step
    // that keeps the contact sheet within kSummaryMaxSheetPages.
    int thumbnailSeconds = 0;
};

inline constexpr int kSummaryMaxSheetPages = 20;
inline constexpr int kSummaryColumns = 3;
inline constexpr int kSummaryRows = 6;

QString summaryPdfPath(const QString& lastPath);

// The interval the contact sheet uses for `recordedMs` of video with
// `markers` cells taken by pause and file marks.
int summaryIntervalSeconds(std::int64_t recordedMs, int markers);

// Renders the document and writes it whole under summaryPdfPath, never over
// an existing name.  False (with `error`) when any file can no longer be
// shown to be the file that was hashed, or the document cannot be written.
bool writeEvidenceSummary(const SummaryFacts& facts, QString* error);

// The digests a summary lists (file name as listed -> SHA-256); none when
// the file is not such a summary or cannot be read.
std::optional<QMap<QString, QString>> summaryListedHashes(const QString& pdfPath);

}  // namespace tavrisk
