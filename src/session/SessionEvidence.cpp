/*
 * Keeps one recording's audit trail as the recording's journal. begin fetches a signing key and
 * opens an audit log beside the first file, then writes the start. Each event method then forwards
 * to that log when there is one. endForReport hands the log, key and seal settings to a
 * RecordingSeal, which runs on the finishing thread. There the seal writes the lines still missing
 * and ends and hashes the log. It also timestamps the manifest and signs the manifest, the report
 * and the log.
 */
#include "session/SessionEvidence.h"

#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "engine/VideoFrameQueue.h"
#include "evidence/FileDigest.h"
#include "session/SessionSettings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QSysInfo>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace tavrisk {
namespace {

constexpr int kTimestampTimeoutSeconds = 5;

// Falls back to the numeric uid when the password database has no entry for it.
QString userName() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

// The monitor whose area holds the rectangle's centre.
QString monitorOf(const QRect& rect) {
    // screenAt needs a QGuiApplication, so a plain core application gets an empty monitor. A
    // centre that lies on no screen does too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) return {};
    const QRect g = screen->geometry();
    // For example, a 1920x1080 screen at the origin gives its name followed by "1920x1080+0+0".
    return QStringLiteral("%1 %2x%3+%4+%5").arg(screen->name()).arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
}

// The enum settings are stored as ints because a JSON value takes no enum type.
QJsonObject pictureSettings(const SessionSettings& s) {
    return {{"frameRate", s.videoFrameRate},
            {"quality", s.videoQuality},
            {"fileType", int(s.fileType)},
            {"showTask", s.showTask},
            {"waterMarkType", int(s.waterMarkType)},
            {"textWaterMark", s.textWaterMark},
            {"picWaterMark", s.picWaterMark},
            {"useCamera", s.useCamera},
            {"audioDev", s.audioDev}};
}

// The seal of one finished recording: runs on its finishing thread.
class RecordingSeal : public ReportSeal {
public:
    // The facts are filled in at once from the key and the log, so they hold something even if no
    // seal step runs later.
    RecordingSeal(std::shared_ptr<AuditLog> log, SealSettings settings, SigningKey key, QString keyProblem,
                  QString stopReason)
        : log_(std::move(log)), settings_(std::move(settings)), key_(std::move(key)),
          stopReason_(std::move(stopReason)) {
        facts_.keyFingerprint = key_.fingerprint();
        facts_.keyProblem = std::move(keyProblem);
        if (log_) {
            facts_.auditLog = log_->path();
            facts_.auditProblem = log_->failure();
        }
        // A log that was never made has nothing to end.
        if (facts_.auditLog.isEmpty()) log_.reset();
    }

    // Returns the log's path mapped to its digest. It returns an empty map when there is no log or
    // when the log file cannot be hashed.
    QMap<QString, QString> finishLog(const QMap<QString, QString>& digests, const QStringList& unfinished) override {
        if (!log_) return {};
        // The last file's line, and that of any switch whose finishing
        // thread has not written its own yet (it would come after the stop).
        for (auto it = digests.cbegin(); it != digests.cend(); ++it)
            if (!log_->hasClosed(it.key()))
                SessionEvidence::fileClosed(log_, it.key(), it.value(), !unfinished.contains(it.key()));
        // A file that could not be read at all (lost) is closed without a digest.
        for (const QString& path : unfinished)
            if (!log_->hasClosed(path))
                SessionEvidence::fileClosed(log_, path, QString(), false);
        // The stop line comes after every close line written above, so it is the log's last line.
        log_->stop(stopReason_);
        // A log that stopped taking lines still holds its whole lines up to
        // then: it is listed and signed, and reads as unterminated.
        facts_.auditProblem = log_->failure();
        if (!facts_.auditProblem.isEmpty())
            logLine(kErr, "审计日志写入失败: ", log_->path(), " (", facts_.auditProblem, ")");
        QString problem;
        const QString digest = sha256OfFile(log_->path(), &problem);
        if (digest.isEmpty()) return {};
        return {{log_->path(), digest}};
    }

    QStringList sealManifest(const QString& manifestPath, const QByteArray& manifest) override {
        // The last video's path is the manifest path without its ".sha256" suffix:
        // "rec.mp4.sha256" gives "rec.mp4".
        const QString lastVideo = manifestPath.left(manifestPath.size() - int(qstrlen(".sha256")));
        timestampManifest(settings_, lastVideo, manifest, facts_);
        if (!facts_.timestampProblem.isEmpty()) logLine(kErr, "可信时间戳未取得: ", facts_.timestampProblem);
        else if (!facts_.timestampFile.isEmpty()) logLine(kInfo, "可信时间戳: ", facts_.timestampFile);
        return evidenceReportLines(facts_);
    }

    void signAll(const QString& reportPath, const QString& manifestPath) override {
        // Without a usable key or a manifest, nothing is signed, and signingProblem stays as it
        // was.
        if (!key_.valid() || manifestPath.isEmpty()) return;
        const QString lastVideo = manifestPath.left(manifestPath.size() - int(qstrlen(".sha256")));
        QStringList files{manifestPath};
        if (!reportPath.isEmpty()) files << reportPath;
        if (log_) files << log_->path();
        signFiles(key_, lastVideo, files, facts_);
        if (!facts_.signingProblem.isEmpty()) logLine(kErr, "签名失败: ", facts_.signingProblem);
    }

    EvidenceFacts facts() const override { return facts_; }

private:
    std::shared_ptr<AuditLog> log_;
    SealSettings settings_;
    SigningKey key_;
    QString stopReason_;
    EvidenceFacts facts_;
};

}  // namespace

void SessionEvidence::begin(const SessionSettings& settings, const QRect& rect, const QString& firstFile,
                            const QByteArray& screenInput) {
    // A fresh seal and key for each recording, so a key changed in the settings takes effect at
    // the next start.
    seal_ = {dataDirectory(), settings.signingKey, settings.timestampServer, kTimestampTimeoutSeconds};
    keyProblem_.clear();
    key_ = signingKeyFor(seal_, &keyProblem_);
    if (!key_.valid()) logLine(kErr, "签名密钥不可用: ", keyProblem_);
    // The frame baselines start from zero because the new recording's queue counts from zero.
    framesDropped_ = framesRepeated_ = 0;
    // This is the default stop reason; noteStopReason replaces it before a stop with another
    // cause.
    stopReason_ = QStringLiteral("stop requested");
    log_ = std::make_shared<AuditLog>();
    QString error;
    // The log is named after the first file: "rec.mp4" gives "rec.mp4.audit.jsonl".
    if (!log_->open(firstFile + ".audit.jsonl", &error)) {
        logLine(kErr, "审计日志无法创建: ", firstFile + ".audit.jsonl", " (", error, ")");
        return;
    }
    log_->start({programVersion, QSysInfo::machineHostName(), userName(), rect, monitorOf(rect),
                 QString::fromLatin1(screenInput), pictureSettings(settings), key_.fingerprint()});
    log_->fileOpened(firstFile);
}

void SessionEvidence::pause() { if (log_) log_->pause(); }
void SessionEvidence::resume() { if (log_) log_->resume(); }
void SessionEvidence::fileOpened(const QString& path) { if (log_) log_->fileOpened(path); }
void SessionEvidence::split(const QString& reason) { if (log_) log_->split(reason); }
// Video and audio stalls name their capture; every other action is counted as an encoder stall.
void SessionEvidence::stall(TickAction action) {
    if (!log_) return;
    switch (action) {
    case TickAction::RestartVideoStalled: return log_->stall(QStringLiteral("video capture"));
    case TickAction::RestartAudioStalled: return log_->stall(QStringLiteral("audio capture"));
    default: return log_->stall(QStringLiteral("encoder"));
    }
}
void SessionEvidence::restarted(bool succeeded) { if (log_) log_->restart(succeeded); }
void SessionEvidence::outputFault(const QString& path, const QString& what) { if (log_) log_->outputFault(path, what); }

// Suppose frameRate is 30 with a baseline of 10 dropped. A count of 35 (a rise of 25) writes
// nothing. A count of 40 (a rise of 30) writes a line and moves the baseline to 40. A frameRate of
// 0 or below gives a threshold of 1.
void SessionEvidence::tick(const VideoQueueStats& frames, int frameRate) {
    if (!log_) return;
    log_->watchClocks();
    // A restart brings a new screen input, which counts from zero.
    if (frames.dropped < framesDropped_ || frames.repeated < framesRepeated_)
        framesDropped_ = framesRepeated_ = 0;
    // A second's worth of frames lost or repeated is worth a line; fewer are
    // the ordinary jitter of a loaded machine.
    const std::int64_t threshold = std::max(frameRate, 1);
    if (frames.dropped - framesDropped_ < threshold && frames.repeated - framesRepeated_ < threshold) return;
    log_->frames(frames.dropped - framesDropped_, frames.repeated - framesRepeated_);
    framesDropped_ = frames.dropped;
    framesRepeated_ = frames.repeated;
}

// Once the log is released, later events find no log and write nothing. endForReport would then
// hand the seal no log.
void SessionEvidence::failed() {
    if (log_) log_->stop(QStringLiteral("failed"));
    log_.reset();
}

// The static form lets finishing threads write into a log the session no longer holds. QFileInfo
// reports a size of 0 for a file that is gone.
void SessionEvidence::fileClosed(const std::shared_ptr<AuditLog>& log, const QString& path, const QString& sha256,
                                 bool complete) {
    if (!log) return;
    AuditFile file;
    file.path = path;
    file.bytes = QFileInfo(path).size();
    file.durationSeconds = probeDuration(path);
    file.sha256 = sha256;
    file.complete = complete;
    log->fileClosed(file);
}

std::shared_ptr<ReportSeal> SessionEvidence::endForReport() {
    // The log is moved into the seal, and the session keeps none, so events that come after the
    // stop reach no log. The seal gets its own copies of the settings, the key, the key problem
    // and the stop reason.
    auto seal = std::make_shared<RecordingSeal>(std::move(log_), seal_, key_, keyProblem_, stopReason_);
    log_.reset();
    return seal;
}

}  // namespace tavrisk
