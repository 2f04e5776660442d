// The live record of one recording: one JSON object a line for every thing
// that happened, each line carrying the SHA-256 of the line before it (the
// first one 64 zeros), written and synced to the disk when it happens.  A
// crash or a power cut leaves a chain that holds up to its last event; any
// later change, removal or reordering of a line breaks it.  Every method may
// be called from any thread; after a write fails the log takes no more lines
// (a chain with a hole would vouch for nothing) and says why once.
#pragma once

#include "platform/NewFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QSet>
#include <QString>

#include <cstdint>
#include <mutex>

namespace tavrisk {

// What the start of a recording records.
struct AuditStart {
    QString programVersion;
    QString host;
    QString user;
    QRect captureRect;
    QString monitor;       // the monitor the rectangle belongs to
    QString screenInput;   // the screen input in use
    QJsonObject picture;   // the settings that shape the picture
    QString keyFingerprint;
};

// What a closed file was.
struct AuditFile {
    QString path;
    std::int64_t bytes = 0;
    std::int64_t durationSeconds = 0;
    QString sha256;        // empty: it could not be read
    bool complete = true;  // false: its writing broke off
};

class AuditLog {
public:
    // The line a chain starts from.
    static constexpr const char* kFirstPrevious =
        "0000000000000000000000000000000000000000000000000000000000000000";
    // Wall-clock and monotonic clocks parting by this much is a jump.
    static constexpr std::int64_t kClockJumpMs = 2000;

    AuditLog() = default;
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    // Creates the log new at `path` (never over or through what has the
    // name); false with the errno's text when it cannot.
    bool open(const QString& path, QString* error);
    QString path() const;
    // False once a write failed (and before open).
    bool healthy() const;
    // Why the log stopped taking lines, empty while it is healthy.
    QString failure() const;

    void start(const AuditStart& facts);
    void pause();
    void resume();
    void fileOpened(const QString& path);
    void fileClosed(const AuditFile& file);
    // A fileClosed line for this path is in the log.
    bool hasClosed(const QString& path) const;
    void split(const QString& reason);
    void stall(const QString& worker);
    void restart(bool succeeded);
    void outputFault(const QString& path, const QString& what);
    // Frames the encoder dropped or repeated since the last such line.
    void frames(std::int64_t dropped, std::int64_t repeated);
    // Compares the wall clock with the monotonic one; a jump gets a line.
    void watchClocks();
    // The last line: nothing is written after it.
    void stop(const QString& reason);

private:
    void append(const char* event, QJsonObject fields);
    void writeLine(QJsonObject fields);

    mutable std::mutex lock_;
    QString path_;
    FileHandle file_;
    QByteArray previous_;
    std::int64_t written_ = 0;  // bytes of whole lines
    std::int64_t sequence_ = 0;
    std::int64_t openedSteadyNs_ = 0;
    // The clocks at the last look, for watchClocks.
    std::int64_t lastWallMs_ = 0;
    std::int64_t lastBootNs_ = 0;
    QSet<QString> closed_;
    QString failure_;
    bool stopped_ = false;
};

// The SHA-256 a line's successor carries: of the line's bytes, without its
// line break.
QString auditLineDigest(const QByteArray& line);

}  // namespace tavrisk
