// `tavrisk -verify`: checks a finished recording from its report (or a
// crashed one from its audit log) with nothing but the files beside it:
// every listed file's SHA-256, the audit log's chain, the signatures and the
// timestamp.  One verdict per item.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextStream;

namespace tavrisk {

struct VerifyOptions {
    QString trustedKeyFile;    // a public key PEM to trust instead of the one beside the files
    QString timestampCaFile;   // CA certificates for the timestamp; empty: the system's
};

enum class VerdictKind { Holds, Fails, Note };

struct Verdict {
    VerdictKind kind = VerdictKind::Holds;
    QString item;
    QString text;
};

// A listing of files by name (relative to the report's folder) and SHA-256.
// The manifest is one; any other document that lists digests of the same
// files is checked the same way, through checkListedFiles.
using DigestListing = QMap<QString, QString>;

// Parses sha256sum's "<hex>  <name>" lines (its escaped form included).
DigestListing parseManifest(const QByteArray& text);
// One verdict per listed file, hashed afresh (several at once).
QVector<Verdict> checkListedFiles(const QString& folder, const DigestListing& listing, const QString& listName);

// All the verdicts for a report (`<video>.log.txt`) or an audit log
// (`*.audit.jsonl`).
QVector<Verdict> verifyRecording(const QString& path, const VerifyOptions& options);

// Prints the verdicts and a summary; the exit status: 0 when every one holds.
int printVerdicts(const QVector<Verdict>& verdicts, QTextStream& out);

}  // namespace tavrisk
