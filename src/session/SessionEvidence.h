// Where a recording's events reach its audit log, and how its report gets
// sealed.  The recording calls one method per event (it is the recording's
// journal); everything about the log, the key and the timestamp stays behind
// this class.
#pragma once

#include "evidence/AuditLog.h"
#include "evidence/EvidenceSeal.h"
#include "recording/RecordingJournal.h"
#include "session/SessionSettings.h"
#include "session/HashReport.h"
#include "recording/TickDecision.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace tavrisk {


struct VideoQueueStats;

class SessionEvidence : public RecordingJournal {
public:
    // A file recording has started writing `firstFile`: the log is made
    // beside it and takes the start.  A log that cannot be made is said in
    // the run log and the report; the recording goes on.
    void begin(const SessionSettings& settings, const QRect& rect, const QString& firstFile,
               const QByteArray& screenInput) override;
    void pause() override;
    void resume() override;
    void fileOpened(const QString& path) override;
    void split(const QString& reason) override;
    void stall(TickAction action) override;
    // The new workers of a stall restart are in place, or could not be made.
    void restarted(bool succeeded) override;
    void outputFault(const QString& path, const QString& what) override;
    // Every status tick: the clocks, and frames dropped or repeated.
    void tick(const VideoQueueStats& frames, int frameRate) override;
    // A recording that failed gets no report: its log ends here.
    void failed() override;
    // Why the coming stop happens, for its line (otherwise: the user or a
    // caller asked for it).
    void noteStopReason(const QString& reason) override { stopReason_ = reason; }

    // The current recording's log (null when it has none), for the lines
    // that finishing threads write after the session has moved on.
    std::shared_ptr<AuditLog> log() const { return log_; }
    // A file a finishing thread has closed and hashed.
    static void fileClosed(const std::shared_ptr<AuditLog>& log, const QString& path, const QString& sha256,
                           bool complete);
    void fileClosed(const QString& path, const QString& sha256, bool complete) override {
        fileClosed(log_, path, sha256, complete);
    }
    // What seals the current recording's report, fixed at its stop; the
    // log then belongs to the seal, which writes its last lines.
    std::shared_ptr<ReportSeal> endForReport();

private:
    std::shared_ptr<AuditLog> log_;
    SealSettings seal_;
    SigningKey key_;
    QString keyProblem_;
    QString stopReason_;
    std::int64_t framesDropped_ = 0;   // at the last frames line
    std::int64_t framesRepeated_ = 0;
};

}  // namespace tavrisk
