/*
 * Verifies a recording from the files beside it, turning each check into a Verdict that holds,
 * fails or is only a note. verifyRecording picks the path by suffix. A report leads to its
 * manifest, which drives the file hashes, the summary, the audit log, the key, the signatures and
 * the timestamp. An audit log alone is checked by its chain and the files it says it closed. The
 * audit chain's recorded fingerprint feeds the key check, so the audit log must be checked first.
 * printVerdicts prints the verdicts and turns them into an exit status.
 */
#include "evidence/RecordingCheck.h"

#include "evidence/AuditChain.h"
#include "evidence/CryptoOwners.h"
#include "evidence/EvidenceSeal.h"
#include "evidence/FileDigest.h"
#include "evidence/SigningKey.h"
#include "evidence/SummaryXmp.h"
#include "evidence/TrustedTimestamp.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tavrisk {
namespace {

// The limit is 512 MiB. readSmall treats a missing, oversized or otherwise unread file alike, as
// unreadable.
constexpr std::int64_t kSmallFileLimit = 512 * 1024 * 1024;
const QString kReportSuffix = QStringLiteral(".log.txt");
const QString kAuditSuffix = QStringLiteral(".audit.jsonl");

Verdict holds(const QString& item, const QString& text) { return {VerdictKind::Holds, item, text}; }
Verdict fails(const QString& item, const QString& text) { return {VerdictKind::Fails, item, text}; }
Verdict note(const QString& item, const QString& text) { return {VerdictKind::Note, item, text}; }

bool readSmall(const QString& path, QByteArray* bytes) {
    return readRegularFile(path, kSmallFileLimit, bytes) == RegularFileStatus::Read;
}

// Undoes sha256sum's escaping. Backslash then n becomes a newline, and backslash then any other
// character yields that character, so two backslashes give one. A lone backslash at the end stays.
QString unescapeName(const QString& name) {
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            ++i;
            out += name[i] == 'n' ? QChar('\n') : name[i];
        } else {
            out += name[i];
        }
    }
    return out;
}

// The signature of one file under the trusted public key.
Verdict checkSignature(const QString& file, const QByteArray& publicPem) {
    const QString item = "signature " + QFileInfo(file).fileName();
    QByteArray data;
    QByteArray signature;
    if (!readSmall(file, &data)) return fails(item, "the signed file cannot be read");
    // The signature is the signed file's name plus .sig, the same name signFiles writes.
    if (!readSmall(signaturePathFor(file), &signature))
        return fails(item, QFileInfo(signaturePathFor(file)).fileName() + " is missing");
    QString problem;
    if (!verifySignature(publicPem, data, signature, &problem)) return fails(item, problem);
    return holds(item, "Ed25519, key " + publicKeyFingerprint(publicPem));
}

// The key the signatures are checked with: the one the caller trusts, else
// the one beside the files, whose fingerprint must be the one the report
// and the audit log were made with.
Verdict trustedKey(const QString& lastVideo, const VerifyOptions& options, const QString& recordedFingerprint,
                   QByteArray* publicPem) {
    const QString path = options.trustedKeyFile.isEmpty() ? publicKeyPathFor(lastVideo) : options.trustedKeyFile;
    const QString item = "key " + QFileInfo(path).fileName();
    if (!readSmall(path, publicPem)) return fails(item, "cannot be read");
    const QString fingerprint = publicKeyFingerprint(*publicPem);
    if (fingerprint.isEmpty()) return fails(item, "holds no public key");
    // An empty recorded fingerprint, as when no audit log was checked, skips this comparison.
    if (!recordedFingerprint.isEmpty() && fingerprint != recordedFingerprint)
        return fails(item, QStringLiteral("fingerprint %1 is not the recording's %2").arg(fingerprint, recordedFingerprint));
    return holds(item, QStringLiteral("fingerprint %1%2").arg(fingerprint, options.trustedKeyFile.isEmpty()
                                                                              ? " (compare it with the key you trust)"
                                                                              : " (the key given)"));
}

QVector<Verdict> checkAuditLog(const QString& path, ChainCheck* chain) {
    const QString item = "audit log " + QFileInfo(path).fileName();
    QByteArray content;
    if (!readSmall(path, &content)) return {fails(item, "cannot be read")};
    *chain = checkAuditChain(content);
    // How far the chain held is added to both failures, so a broken or unterminated log still
    // tells what it covers.
    const QString upTo = QStringLiteral("%1 events chain up to '%2' at %3").arg(chain->events).arg(chain->lastEvent, chain->lastTime);
    // A nonzero firstBadLine marks where the chain breaks, and it takes precedence over a missing
    // stop.
    if (chain->firstBadLine)
        return {fails(item, QStringLiteral("line %1 %2; %3").arg(chain->firstBadLine).arg(chain->problem, upTo))};
    if (!chain->terminated) return {fails(item, "unterminated: no stop event; " + upTo)};
    return {holds(item, QStringLiteral("chain of %1 events intact, ends with stop at %2").arg(chain->events).arg(chain->lastTime))};
}

Verdict checkTimestamp(const QString& lastVideo, const QByteArray& manifest, const QString& reportText,
                       const VerifyOptions& options) {
    const QString path = timestampPathFor(lastVideo);
    const QString item = "timestamp " + QFileInfo(path).fileName();
    QByteArray reply;
    // Without a reply the signed report decides. If the report names the .tsr, its absence fails;
    // otherwise it is only a note.
    if (!readSmall(path, &reply)) {
        // A signed report that names a timestamp vouches that there was one.
        if (reportText.contains(QString::fromUtf8("可信时间戳：") + QFileInfo(path).fileName()))
            return fails(item, "the report names it, but it is missing");
        return note("timestamp", "none was made for this recording");
    }
    // The reply is checked against the manifest's own bytes, the same bytes timestampManifest
    // hashed for its request.
    const TimestampCheck check = verifyTimestamp(reply, manifest, options.timestampCaFile);
    if (!check.holds) return fails(item, check.problem);
    return holds(item, "covers the manifest, time " + check.time);
}

// The printable summary must list the very digests the manifest does: a
// summary made for other files, or edited, would mislead whoever reads it.
// Its own bytes are in no manifest (it is made after the seal), so only what
// it claims is checked.
Verdict checkSummary(const QString& lastVideo, const DigestListing& manifest) {
    const QString path = lastVideo + ".pdf";
    const QString item = "summary " + QFileInfo(path).fileName();
    QByteArray pdf;
    const RegularFileStatus read = readRegularFile(path, kSmallFileLimit, &pdf);
    if (read == RegularFileStatus::Missing) return note("summary", "none was made for this recording");
    if (read != RegularFileStatus::Read) return fails(item, "cannot be read");
    const std::optional<QMap<QString, QString>> listed = filesFromSummaryXmp(pdf);
    if (!listed) return fails(item, "lists no files");
    // First, every digest the summary lists must be the manifest's. A name the manifest lacks is
    // shown as not listed there.
    for (auto it = listed->begin(); it != listed->end(); ++it)
        if (manifest.value(it.key()) != it.value())
            return fails(item, QStringLiteral("lists %1 with SHA-256 %2, the manifest %3")
                                   .arg(it.key(), it.value(), manifest.value(it.key(), "does not list it")));
    // Then every manifest file except the audit log must be in the summary. For example, a
    // manifest of clip.mp4 and clip.mp4.audit.jsonl is matched by a summary of clip.mp4 alone.
    for (auto it = manifest.begin(); it != manifest.end(); ++it)
        if (!it.key().endsWith(kAuditSuffix) && !listed->contains(it.key()))
            return fails(item, "leaves out " + it.key());
    return holds(item, QStringLiteral("lists the manifest's digests of %1 files").arg(listed->size()));
}

QVector<Verdict> verifyReport(const QString& reportPath, const VerifyOptions& options) {
    // Strips the report suffix, so clip.mp4.log.txt gives clip.mp4; verifyRecording only calls
    // this for names with that suffix.
    const QString lastVideo = reportPath.left(reportPath.size() - kReportSuffix.size());
    const QString folder = QFileInfo(reportPath).absolutePath();
    const QString manifestPath = lastVideo + ".sha256";
    QByteArray report;
    QByteArray manifest;
    // Without the report or the manifest nothing else can be checked, so this single verdict is
    // the whole result.
    if (!readSmall(reportPath, &report)) return {fails("report " + QFileInfo(reportPath).fileName(), "cannot be read")};
    if (!readSmall(manifestPath, &manifest)) return {fails("manifest " + QFileInfo(manifestPath).fileName(), "cannot be read")};

    const DigestListing listing = parseManifest(manifest);
    QVector<Verdict> verdicts = checkListedFiles(folder, listing, QFileInfo(manifestPath).fileName());
    verdicts << checkSummary(lastVideo, listing);
    ChainCheck chain;
    QStringList signedFiles{reportPath, manifestPath};
    // The audit log is the first manifest name, in the map's sorted order, that ends in the audit
    // suffix.
    const auto audit = std::find_if(listing.keyBegin(), listing.keyEnd(),
                                    [](const QString& name) { return name.endsWith(kAuditSuffix); });
    if (audit == listing.keyEnd()) {
        verdicts << fails("audit log", "the manifest lists none");
    } else {
        // This fills chain, whose key fingerprint trustedKey reads below.
        verdicts << checkAuditLog(folder + "/" + *audit, &chain);
        signedFiles << folder + "/" + *audit;
    }
    QByteArray publicPem;
    // Signatures are still checked when the key fails; with no usable key each one fails with "no
    // Ed25519 public key".
    const Verdict key = trustedKey(lastVideo, options, chain.keyFingerprint, &publicPem);
    verdicts << key;
    for (const QString& file : signedFiles) verdicts << checkSignature(file, publicPem);
    verdicts << checkTimestamp(lastVideo, manifest, QString::fromUtf8(report), options);
    return verdicts;
}

// A recording that never stopped (killed, power cut): its audit log is all
// there is; it holds up to its last event, and the files it closed are checked.
QVector<Verdict> verifyAuditOnly(const QString& path) {
    // The file verdicts come first, then the audit log's; the files are those the chain reports as
    // closed.
    ChainCheck chain;
    QVector<Verdict> verdicts = checkAuditLog(path, &chain);
    return checkListedFiles(QFileInfo(path).absolutePath(), chain.closedFiles, QFileInfo(path).fileName()) + verdicts;
}

}  // namespace

DigestListing parseManifest(const QByteArray& text) {
    // An optional leading backslash marks an escaped name. It is followed by 64 lower-case hex
    // digits, a space, then a space or '*', then the name. Rows that do not match, upper-case
    // digests among them, are skipped, and a name listed twice keeps its last digest.
    static const QRegularExpression line(QStringLiteral("^(\\\\?)([0-9a-f]{64}) [ *](.+)$"));
    DigestListing listing;
    for (const QString& row : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(row);
        if (!m.hasMatch()) continue;
        listing.insert(m.captured(1).isEmpty() ? m.captured(3) : unescapeName(m.captured(3)), m.captured(2));
    }
    return listing;
}

QVector<Verdict> checkListedFiles(const QString& folder, const DigestListing& listing, const QString& listName) {
    const QStringList names = listing.keys();
    // Returning early on an empty listing also keeps the thread count's upper bound at least 1.
    if (names.isEmpty()) return {fails(listName, "lists no file")};
    std::vector<Verdict> verdicts(std::size_t(names.size()));
    // Files are hashed side by side: each one alone is read as fast as the
    // disk and the digest allow.
    std::atomic<int> next{0};
    // Each worker claims the next index from the atomic counter until none are left. Each slot of
    // verdicts is therefore written by one thread only and needs no lock, and the results keep the
    // listing's sorted order whatever finishes first.
    auto work = [&] {
        for (int i; (i = next++) < names.size();) {
            const QString item = "file " + names[i];
            QString problem;
            const QString found = sha256OfFile(QDir(folder).filePath(names[i]), &problem);
            if (found.isEmpty())
                verdicts[std::size_t(i)] = fails(item, "cannot be read: " + problem);
            else if (found != listing.value(names[i]))
                verdicts[std::size_t(i)] = fails(item, QStringLiteral("SHA-256 %1 differs from the %2 listed in %3")
                                              .arg(found, listing.value(names[i]), listName));
            else
                verdicts[std::size_t(i)] = holds(item, "SHA-256 " + found);
        }
    };
    // hardware_concurrency may report 0, hence the floor of 1. The count is at most 4 and never
    // more than the files; for example, 8 cores and 2 files give 2 threads.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(4, int(names.size())));
    std::vector<std::thread> pool;
    // The calling thread is the last worker, so the pool holds one thread fewer than the count.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return QVector<Verdict>(verdicts.begin(), verdicts.end());
}

QVector<Verdict> verifyRecording(const QString& path, const VerifyOptions& options) {
    if (path.endsWith(kAuditSuffix)) return verifyAuditOnly(path);
    if (path.endsWith(kReportSuffix)) return verifyReport(path, options);
    return {fails(path, "is neither a report (*.log.txt) nor an audit log (*.audit.jsonl)")};
}

int printVerdicts(const QVector<Verdict>& verdicts, QTextStream& out) {
    int failed = 0;
    int checked = 0;
    for (const Verdict& v : verdicts) {
        // Notes print as dashes and count as neither checked nor failed.
        const char* mark = v.kind == VerdictKind::Holds ? "OK  " : v.kind == VerdictKind::Fails ? "FAIL" : "--  ";
        out << mark << "  " << v.item << ": " << v.text << '\n';
        if (v.kind != VerdictKind::Note) ++checked;
        if (v.kind == VerdictKind::Fails) ++failed;
    }
    // For example, 5 that hold, 1 note and 1 failure print "NOT verified: 1 of 6 checks fail".
    if (failed == 0)
        out << "verified: all " << checked << " checks hold\n";
    else
        out << "NOT verified: " << failed << " of " << checked << " checks fail\n";
    out.flush();
    return failed == 0 ? 0 : 1;
}

}  // namespace tavrisk
