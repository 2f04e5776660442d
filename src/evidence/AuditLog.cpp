/*
 * Writes the audit log as a hash chain. Each event method builds its fields and calls append,
 * which under one mutex refuses lines before open, after stop or after a failure. writeLine then
 * adds seq, UTC time, milliseconds since open and the previous line's digest, and writes and syncs
 * the line. A failed write or sync cuts the file back to its last whole line and records why.
 * watchClocks compares how far the wall clock and the boot clock moved between calls.
 */
#include "evidence/AuditLog.h"

#include "evidence/CryptoOwners.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>
#include <cstring>

namespace tavrisk {
namespace {

QJsonObject rectObject(const QRect& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

std::int64_t wallMs() { return wallNow().toMSecsSinceEpoch(); }

}  // namespace

QString auditLineDigest(const QByteArray& line) { return crypto::sha256Hex(line); }

bool AuditLog::open(const QString& path, QString* error) {
    std::lock_guard<std::mutex> guard(lock_);
    int code = 0;
    // createNew fills code with the errno when it cannot create the file, and that number becomes
    // the error text below.
    file_ = FileHandle::createNew(path, &code);
    if (!file_.isOpen()) {
        *error = QString::fromLocal8Bit(std::strerror(code));
        failure_ = *error;
        return false;
    }
    path_ = path;
    // A fresh chain: the first line gets seq 1 and kFirstPrevious.
    previous_.clear();
    written_ = 0;
    sequence_ = 0;
    openedSteadyNs_ = steadyNowNs();
    // Baselines for watchClocks, so its first call measures from open.
    lastWallMs_ = wallMs();
    lastBootNs_ = bootNowNs();
    return true;
}

QString AuditLog::path() const {
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

bool AuditLog::healthy() const {
    std::lock_guard<std::mutex> guard(lock_);
    return !path_.isEmpty() && failure_.isEmpty();
}

QString AuditLog::failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
}

void AuditLog::append(const char* event, QJsonObject fields) {
    std::lock_guard<std::mutex> guard(lock_);
    // A refused event is dropped without a word; failure() keeps the one reason.
    if (!file_.isOpen() || stopped_ || !failure_.isEmpty()) return;
    fields.insert("event", QString::fromLatin1(event));
    writeLine(std::move(fields));
}

// Under lock_.  The wall time says when, the monotonic milliseconds since the
// log was opened say how long after the start, whatever the wall clock did.
void AuditLog::writeLine(QJsonObject fields) {
    // seq starts at 1 and counts only lines actually attempted.
    fields.insert("seq", double(++sequence_));
    fields.insert("time", wallNow().toUTC().toString(Qt::ISODateWithMs));
    // Integer division truncates: 2,500,999,999 ns gives 2500 ms.
    fields.insert("monotonicMs", double((steadyNowNs() - openedSteadyNs_) / 1000000));
    // previous_ is empty only before the first line of the file.
    fields.insert("prev", previous_.isEmpty() ? QString::fromLatin1(kFirstPrevious) : auditLineDigest(previous_));
    const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    std::int64_t result = file_.write((line + '\n').constData(), std::size_t(line.size() + 1));
    // A line counts as written only once sync also succeeds; both calls report an error as a
    // negative errno.
    if (result >= 0) result = file_.sync();
    if (result < 0) {
        failure_ = QString::fromLocal8Bit(std::strerror(int(-result)));
        // A line cut off by a full disk would read as tampering: the log
        // ends whole with its last event instead.
        file_.truncate(written_);
        file_.sync();
        return;
    }
    // The +1 is the line break, which is part of the file but not of the hashed line.
    written_ += line.size() + 1;
    previous_ = line;
}

void AuditLog::start(const AuditStart& facts) {
    append("start", {{"program", "Tavrisk " + facts.programVersion},
                     {"host", facts.host},
                     {"user", facts.user},
                     {"captureRect", rectObject(facts.captureRect)},
                     {"monitor", facts.monitor},
                     {"screenInput", facts.screenInput},
                     {"picture", facts.picture},
                     {"keyFingerprint", facts.keyFingerprint}});
}

void AuditLog::pause() { append("pause", {}); }
void AuditLog::resume() { append("resume", {}); }
void AuditLog::fileOpened(const QString& path) { append("fileOpened", {{"path", path}}); }

bool AuditLog::hasClosed(const QString& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    return closed_.contains(path);
}

void AuditLog::fileClosed(const AuditFile& file) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The path is recorded before append runs, so hasClosed is true even when the log no
        // longer takes the line.
        closed_.insert(file.path);
    }
    append("fileClosed", {{"path", file.path},
                          {"bytes", double(file.bytes)},
                          {"durationSeconds", double(file.durationSeconds)},
                          {"sha256", file.sha256},
                          {"complete", file.complete}});
}

void AuditLog::split(const QString& reason) { append("split", {{"reason", reason}}); }
void AuditLog::stall(const QString& worker) { append("stall", {{"worker", worker}}); }
void AuditLog::restart(bool succeeded) { append("restart", {{"succeeded", succeeded}}); }

void AuditLog::outputFault(const QString& path, const QString& what) {
    append("outputFault", {{"path", path}, {"fault", what}});
}

void AuditLog::frames(std::int64_t dropped, std::int64_t repeated) {
    append("frames", {{"dropped", double(dropped)}, {"repeated", double(repeated)}});
}

void AuditLog::watchClocks() {
    std::int64_t wallStep = 0;
    std::int64_t bootStep = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const std::int64_t wall = wallMs();
        const std::int64_t boot = bootNowNs();
        wallStep = wall - lastWallMs_;
        // Example: the wall clock moves 65,000 ms while the boot clock moves 5,000 ms, so jump is
        // 60,000 and a clockJump line is written. During sleep both move alike and jump stays near
        // 0.
        bootStep = (boot - lastBootNs_) / 1000000;
        lastWallMs_ = wall;
        lastBootNs_ = boot;
    }
    // Against the clock that also counts suspended time: a machine asleep
    // is no jump of the wall clock.
    const std::int64_t jump = wallStep - bootStep;
    // llabs catches jumps backward as well as forward.
    if (std::llabs(jump) >= kClockJumpMs) append("clockJump", {{"wallMinusMonotonicMs", double(jump)}});
}

void AuditLog::stop(const QString& reason) {
    // The stop line must go through append before stopped_ is set, since append refuses everything
    // once stopped_ is true.
    append("stop", {{"reason", reason}});
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    file_.close();
}

}  // namespace tavrisk
