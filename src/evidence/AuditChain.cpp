#include "evidence/AuditChain.h"

#include "evidence/AuditLog.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace tavrisk {
namespace {

// Why line `number` does not follow `previous`; empty when it does.
QString lineProblem(const QByteArray& line, int number, const QByteArray& previous, QJsonObject* object) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("is not a JSON object (changed, or cut off by a crash)");
    *object = document.object();
    // The digest is taken over the previous line's bytes as split left them, without the line
    // break, matching what the writer hashed.
    const QString expected = number == 1 ? QString::fromLatin1(AuditLog::kFirstPrevious) : auditLineDigest(previous);
    if (object->value("prev").toString() != expected)
        return QStringLiteral("does not carry the SHA-256 of line %1 (a line before it was changed, removed or moved)")
            .arg(number - 1);
    if (object->value("seq").toDouble() != number)
        return QStringLiteral("is numbered %1 where %2 belongs").arg(object->value("seq").toDouble()).arg(number);
    if (number == 1 && object->value("event").toString() != "start")
        return QStringLiteral("is not the start event");
    return {};
}

}  // namespace

ChainCheck checkAuditChain(const QByteArray& content) {
    ChainCheck check;
    QList<QByteArray> lines = content.split('\n');
    // The last line break ends the last line; anything after it is a line
    // cut off in the middle.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QByteArray previous;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QJsonObject object;
        // Once a stop event has been seen, any further line is bad, however well formed.
        QString problem = check.terminated ? QStringLiteral("follows the stop event")
                                           : lineProblem(lines[i], number, previous, &object);
        if (!problem.isEmpty()) {
            // On failure, events, lastEvent and lastTime still describe the last line that held.
            check.firstBadLine = number;
            check.problem = problem;
            return check;
        }
        check.events = number;
        check.lastEvent = object.value("event").toString();
        check.lastTime = object.value("time").toString();
        if (check.lastEvent == "start") check.keyFingerprint = object.value("keyFingerprint").toString();
        if (check.lastEvent == "fileClosed")
            check.closedFiles.insert(QFileInfo(object.value("path").toString()).fileName(),
                                     object.value("sha256").toString());
        if (check.lastEvent == "stop") check.terminated = true;
        previous = lines[i];
    }
    // Empty content splits into one empty part, which the trim above removes. Content "\n" leaves
    // one empty line, and that line fails to parse instead.
    if (lines.isEmpty()) {
        check.firstBadLine = 1;
        check.problem = QStringLiteral("is missing: the log is empty");
    }
    return check;
}

}  // namespace tavrisk
