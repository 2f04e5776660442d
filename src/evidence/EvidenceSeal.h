// What closes a finished recording's evidence: a trusted timestamp over its
// manifest, Ed25519 signatures over its report, manifest and audit log, and
// the public key beside them.  The names all follow the last video:
//   <video>.sha256        manifest (sha256sum's form: videos and audit log)
//   <video>.tsr           RFC 3161 reply over the manifest
//   <video>.pub.pem       the public key
//   <file>.sig            the 64-byte signature of <file>
#pragma once

#include "evidence/SigningKey.h"

#include <QString>
#include <QStringList>

namespace tavrisk {

// How a recording is sealed, from the settings.
struct SealSettings {
    QString dataDirectory;     // where the program's own key lives
    QString signingKeyFile;    // an organisation's key instead, when set
    QString timestampServer;   // http:// address; empty: no timestamp
    int timestampTimeoutSeconds = 5;
};

// What the seal made, for the report (and any summary of it).
struct EvidenceFacts {
    QString auditLog;           // empty: it could not be made
    QString auditProblem;       // why it could not be made, or stopped taking lines
    QString keyFingerprint;     // empty: nothing could be signed
    QString keyProblem;
    QString publicKeyFile;
    QStringList signatureFiles;
    QString signingProblem;     // a signature that could not be written
    bool timestampAsked = false;
    QString timestampFile;      // empty: no timestamp
    QString timestampTime;      // as the server gave it (GeneralizedTime)
    QString timestampProblem;   // why there is none although it was asked for
};

// The program's own key file in the data folder.
QString ownSigningKeyPath(const QString& dataDirectory);
// The key the settings name, made on first use when it is the program's own.
SigningKey signingKeyFor(const SealSettings& settings, QString* problem);

QString timestampPathFor(const QString& lastVideo);
QString publicKeyPathFor(const QString& lastVideo);
QString signaturePathFor(const QString& file);

// Asks for a timestamp over the manifest's bytes and stores the reply; the
// outcome goes into `facts`.  Never longer than the settings' timeout.
void timestampManifest(const SealSettings& settings, const QString& lastVideo, const QByteArray& manifest,
                       EvidenceFacts& facts);
// Signs each file as it is on the disk now and writes the public key.
void signFiles(const SigningKey& key, const QString& lastVideo, const QStringList& files, EvidenceFacts& facts);

// The report's lines about the evidence.
QStringList evidenceReportLines(const EvidenceFacts& facts);

}  // namespace tavrisk
