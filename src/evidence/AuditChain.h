// Checking an audit log's chain: every line parses, is numbered in turn and
// carries the SHA-256 of the line before it; the first is the start and the
// last should be the stop.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tavrisk {

struct ChainCheck {
    int events = 0;        // lines that hold, from the first
    int firstBadLine = 0;  // 0: none
    QString problem;       // what is wrong with firstBadLine
    bool terminated = false;
    QString lastEvent;     // of the last line that holds
    QString lastTime;
    QString keyFingerprint;             // from the start event
    QMap<QString, QString> closedFiles; // file name -> SHA-256, from fileClosed events
};

ChainCheck checkAuditChain(const QByteArray& content);

}  // namespace tavrisk
