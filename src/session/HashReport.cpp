#include "session/HashReport.h"
#include "recording/HashInFlight.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "platform/Clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace tavrisk {
namespace {

void storeDigest(SegmentHashTable& table, std::mutex& hashLock, int serial, const QString& path,
                 const QString& hash) {
    {
        std::lock_guard<std::mutex> guard(hashLock);
        table[serial][path] = hash;
    }
    InFlightHash::noteProgress();
}

QMap<QString, QString> digestsOf(SegmentHashTable& table, std::mutex& hashLock, int serial) {
    std::lock_guard<std::mutex> guard(hashLock);
    return table.value(serial);
}

// Waits until the recording's table is complete, as long as a missing digest
// is still being computed somewhere or the grace time for a switch that has
// not begun hashing yet has not run out.  Never waits on a file nobody reads.
void awaitSegmentDigests(SegmentHashTable& table, std::mutex& hashLock, int serial, int expected,
                         const QStringList& paths) {
    const std::int64_t graceEnd = steadyNowNs() + kSegmentHashGraceNs;
    for (;;) {
        const std::uint64_t seen = InFlightHash::progress();
        if (digestsOf(table, hashLock, serial).size() >= expected) return;
        const bool onTheWay = std::any_of(paths.begin(), paths.end(), InFlightHash::isHashing);
        const std::int64_t left = graceEnd - steadyNowNs();
        if (!onTheWay && left < 0) return;
        // A hash on its way ends with progress; otherwise the grace time ends.
        InFlightHash::waitForProgress(seen, std::chrono::nanoseconds(onTheWay ? kSegmentHashGraceNs : left));
    }
}

// Files whose digest never arrived are read here; one that cannot be read has
// its run-log line and stays out of the report.
void hashMissingFiles(SegmentHashTable& table, std::mutex& hashLock, int serial,
                      const QStringList& paths) {
    for (const QString& path : paths) {
        if (digestsOf(table, hashLock, serial).contains(path) || InFlightHash::isHashing(path)) continue;
        const QString hash = hashFile(path);
        if (!hash.isEmpty()) storeDigest(table, hashLock, serial, path, hash);
    }
}

}  // namespace

QStringList recordingFilePaths(const QString& lastPath, int fileCount) {
    if (fileCount < 2) return {lastPath};
    const int dot = lastPath.lastIndexOf('.');
    const int slash = lastPath.lastIndexOf('/');
    const QString extension = dot > slash ? lastPath.mid(dot) : QString();
    const QString stem = lastPath.left(lastPath.size() - extension.size());
    const QString suffix = "_" + QString::number(fileCount - 1);
    if (!stem.endsWith(suffix)) return {lastPath};
    const QString base = stem.left(stem.size() - suffix.size());
    QStringList paths{base + extension};
    for (int k = 1; k < fileCount; ++k) paths << base + "_" + QString::number(k) + extension;
    return paths;
}

QString hashFile(SegmentHashTable& table, std::mutex& hashLock, int serial, const QString& path,
                 int expectedFiles, bool final, const HashReportValues& values) {
    // The end of a recording hashed its last file already.
    QString hash = digestsOf(table, hashLock, serial).value(path);
    if (hash.isEmpty()) {
        hash = hashFile(path);
        if (!hash.isEmpty()) storeDigest(table, hashLock, serial, path, hash);
    }
    if (!final) return hash;
    // The last file may be lost while the earlier ones are whole: the report
    // still vouches for those, and names what could not be finished.

    HashReportValues report = values;
    report.serial = serial;
    report.lastPath = path;
    report.fileCount = expectedFiles;
    const QStringList paths =
        report.filePaths.isEmpty() ? recordingFilePaths(path, expectedFiles) : report.filePaths;
    // A last file that could not be read is not waited for.
    const int awaited = hash.isEmpty() ? expectedFiles - 1 : expectedFiles;
    awaitSegmentDigests(table, hashLock, serial, awaited, paths);
    if (digestsOf(table, hashLock, serial).size() < awaited)
        hashMissingFiles(table, hashLock, serial, paths);
    const QMap<QString, QString> digests = digestsOf(table, hashLock, serial);
    // Without a file to report on, the audit log still ends with the stop.
    if (digests.isEmpty() && report.seal)
        report.seal->finishLog(digests, report.unfinishedFiles ? report.unfinishedFiles() : QStringList());
    if (digests.isEmpty() || !writeHashReport(report, digests)) {
        logLine(kErr, "哈希报告未能写入: ", path + ".log.txt");
        noteRunFailure(QString::fromUtf8("哈希报告未能写入: ") + path + ".log.txt");
    }
    return hash;
}

}  // namespace tavrisk
