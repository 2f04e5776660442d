/*
 * Seals a finished recording. The key comes from the settings or from the program's own file. A
 * timestamp reply over the manifest's SHA-256 and the signatures of the given files are written
 * beside the last video. Every outcome or problem goes into EvidenceFacts. evidenceReportLines
 * turns those facts into the report's lines on audit log, signature and timestamp, so it reads
 * them only after timestamping and signing have filled them.
 */
#include "evidence/EvidenceSeal.h"

#include "evidence/CryptoOwners.h"
#include "platform/WholeFile.h"
#include "evidence/TrustedTimestamp.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

#include <cstring>

namespace tavrisk {
namespace {

// Report, manifest and audit log are small next to the videos; a larger file
// is not what this signs.
constexpr std::int64_t kSignedFileLimit = 512 * 1024 * 1024;

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

// This is plain concatenation, so the folder must end in a separator; for example "/data/" gives
// "/data/signing-key.pem".
QString ownSigningKeyPath(const QString& dataDirectory) { return dataDirectory + "signing-key.pem"; }
QString timestampPathFor(const QString& lastVideo) { return lastVideo + ".tsr"; }
QString publicKeyPathFor(const QString& lastVideo) { return lastVideo + ".pub.pem"; }
QString signaturePathFor(const QString& file) { return file + ".sig"; }

// A configured key file is only loaded, never created; only the program's own key is made on first
// use.
SigningKey signingKeyFor(const SealSettings& settings, QString* problem) {
    if (!settings.signingKeyFile.isEmpty()) return SigningKey::load(settings.signingKeyFile, problem);
    return SigningKey::loadOrCreate(ownSigningKeyPath(settings.dataDirectory), problem);
}

void timestampManifest(const SealSettings& settings, const QString& lastVideo, const QByteArray& manifest,
                       EvidenceFacts& facts) {
    if (settings.timestampServer.isEmpty()) return;
    // This is set before the request, so the report can tell a failed timestamp apart from none
    // being configured.
    facts.timestampAsked = true;
    const TimestampReply reply =
        requestTimestamp(settings.timestampServer, crypto::sha256(manifest), settings.timestampTimeoutSeconds);
    if (reply.der.isEmpty()) {
        facts.timestampProblem = reply.problem;
        return;
    }
    const QString path = timestampPathFor(lastVideo);
    const int written = writeWholeNewFile(path, reply.der);
    if (written != 0) {
        facts.timestampProblem = QStringLiteral("cannot write %1: %2").arg(path, errnoText(written));
        return;
    }
    facts.timestampFile = path;
    facts.timestampTime = reply.time;
}

// Each failure is recorded and the work goes on, so one unreadable file leaves the others signed,
// and signingProblem keeps only the last failure. A public key that cannot be written does not
// stop the signatures.
void signFiles(const SigningKey& key, const QString& lastVideo, const QStringList& files, EvidenceFacts& facts) {
    if (!key.valid()) return;
    facts.keyFingerprint = key.fingerprint();
    const QString publicPath = publicKeyPathFor(lastVideo);
    const int publicWritten = writeWholeNewFile(publicPath, key.publicPem());
    if (publicWritten == 0)
        facts.publicKeyFile = publicPath;
    else
        facts.signingProblem = QStringLiteral("cannot write %1: %2").arg(publicPath, errnoText(publicWritten));
    for (const QString& file : files) {
        QByteArray bytes;
        // The limit is 512 MiB, that is 536870912 bytes. A larger, missing or otherwise unread
        // file is recorded as a problem and left unsigned.
        if (readRegularFile(file, kSignedFileLimit, &bytes) != RegularFileStatus::Read) {
            facts.signingProblem = QStringLiteral("cannot read %1 to sign it").arg(file);
            continue;
        }
        const QByteArray signature = key.sign(bytes);
        // An empty signature is reported as EINVAL so that errnoText has a message to give.
        const int written = signature.isEmpty() ? EINVAL : writeWholeNewFile(signaturePathFor(file), signature);
        if (written == 0)
            facts.signatureFiles << signaturePathFor(file);
        else
            facts.signingProblem = QStringLiteral("cannot sign %1: %2").arg(file, errnoText(written));
    }
}

QStringList evidenceReportLines(const EvidenceFacts& facts) {
    QStringList lines;
    const QString auditName = QFileInfo(facts.auditLog).fileName();
    if (facts.auditLog.isEmpty())
        lines << QString::fromUtf8("审计日志：未能创建 (") + facts.auditProblem + ")";
    else if (!facts.auditProblem.isEmpty())
        lines << QString::fromUtf8("审计日志：") + auditName + QString::fromUtf8(" (写入失败: ") + facts.auditProblem +
                     QString::fromUtf8("，此后的事件未能记录)");
    else
        lines << QString::fromUtf8("审计日志：") + auditName;
    if (facts.keyFingerprint.isEmpty())
        lines << QString::fromUtf8("签名：未能签名 (") + facts.keyProblem + ")";
    else
        lines << QString::fromUtf8("签名公钥指纹(SHA256)：") + facts.keyFingerprint;
    // checkTimestamp looks for this line's prefix and file name in a signed report to demand the
    // .tsr file, so the two must stay alike.
    if (!facts.timestampAsked)
        lines << QString::fromUtf8("可信时间戳：未设置时间戳服务器");
    else if (facts.timestampFile.isEmpty())
        lines << QString::fromUtf8("可信时间戳：未取得 (") + facts.timestampProblem + ")";
    else
        lines << QString::fromUtf8("可信时间戳：") + QFileInfo(facts.timestampFile).fileName() +
                     QString::fromUtf8("，时间 ") + facts.timestampTime;
    return lines;
}

}  // namespace tavrisk
