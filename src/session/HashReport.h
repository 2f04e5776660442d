// The report written beside the videos of a finished file recording: start,
// end and pause times, video duration and size, and the SHA-256 digest of
// every file, so that the recording can later be shown complete and unaltered.
// Beside it a "<last video>.sha256" manifest lets `sha256sum -c` check the
// files.  Everything here runs on finishing threads, never on the GUI thread.
#pragma once

#include "evidence/EvidenceSeal.h"
#include "recording/FileHash.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrisk {

// recording serial -> (file path -> 64 lower-case hex digits), ordered by
// path; the session's `segmentHashes`, guarded by its `hashLock`.
using SegmentHashTable = QMap<int, QMap<QString, QString>>;

// The evidence written around a report (the audit log's last lines, a
// timestamp, the signatures), in the order the report's writing needs it.
class ReportSeal {
public:
    virtual ~ReportSeal() = default;
    // Every file is hashed: the audit log ends.  Returns what the manifest
    // lists beside the videos (path -> SHA-256).
    virtual QMap<QString, QString> finishLog(const QMap<QString, QString>& digests, const QStringList& unfinished) = 0;
    // The manifest is written: returns the report's lines about the evidence.
    virtual QStringList sealManifest(const QString& manifestPath, const QByteArray& manifest) = 0;
    // The report is written: signs it, the manifest and the audit log.
    virtual void signAll(const QString& reportPath, const QString& manifestPath) = 0;
    // What the seal made so far (the key's fingerprint from the start, the
    // timestamp once the manifest is sealed), for any summary of the report;
    // read on the thread that writes the report, once it is written.
    virtual EvidenceFacts facts() const = 0;
};

// What the end of a recording captures for its report when it stops.
struct HashReportValues {
    int serial = 0;
    QString lastPath;                  // outputPath at the stop
    int fileCount = 1;                 // segmentNumber at the stop
    std::int64_t closedSegmentsKB = 0; // KB of the files closed before the last
    std::int64_t totalRecordedMs = 0;  // pauses excluded
    QString pauseLog;
    QString startText;                 // "yyyy年MM月dd日hh时mm分ss秒"
    // Every file of the recording when the caller knows them; otherwise they
    // are derived from lastPath and fileCount (base, base_1, ... base_N-1).
    QStringList filePaths;
    // Files of the recording that could not be finished, asked for once
    // every digest is in (the switches' finishing threads add to it).
    std::function<QStringList()> unfinishedFiles;
    QStringList notes;  // lines of their own after the pauses: clocks, the area off screen
    std::shared_ptr<ReportSeal> seal;  // none: a report without evidence
};

// Hashes `path` into table[serial].  With `final`, then waits for the other
// files of the recording (their hashes may still run on other finishing
// threads), hashes any that never arrive itself, and writes the report.
QString hashFile(SegmentHashTable& table, std::mutex& hashLock, int serial, const QString& path,
                 int expectedFiles, bool final, const HashReportValues& values = {});

// Writes "<lastPath>.log.txt" and "<lastPath>.sha256" from the given digests
// (a copy of table[serial]), each whole or not at all, never over an existing
// name.  False when either could not be written.
bool writeHashReport(const HashReportValues& values, const QMap<QString, QString>& digests);

// Container duration in whole seconds (truncated); 0 when the file cannot be
// opened or its streams cannot be read.
std::int64_t probeDuration(const QString& path);

// Seconds as "hh:mm:ss"; hours take three digits from 100 hours and four
// from 1000 hours on.  A negative count is a fault: it reads 00:00:00 and is
// logged.
QString formatDuration(std::int64_t seconds);

// The files a recording of `fileCount` files ending in `lastPath` wrote.
QStringList recordingFilePaths(const QString& lastPath, int fileCount);

// Waiting for a file switch's hash: its finishing thread may wait up to 10 s
// for the encoder's trailer before hashing; after this much longer the final
// report hashes the file itself.  Hashes still being read are always awaited.
inline constexpr std::int64_t kSegmentHashGraceNs = 15'000'000'000;

}  // namespace tavrisk
