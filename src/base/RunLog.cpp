#include "base/RunLog.h"

#include "base/DataDirectory.h"
#include "base/GbkText.h"
#include "platform/Clock.h"
#include "platform/NewFile.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace tavrisk {
namespace {

// A device that keeps failing makes its thread write the same line hundreds
// of times a second.  Such a run of one thread's line is written twice, then
// counted, and the count is written as one line when another line comes (the
// same line after more than half a second counts as another: a retry once a
// second is no flood and each attempt stays visible), after a minute of
// repeats, or at close.
constexpr std::int64_t kRepeatGapNs = 500'000'000;
constexpr std::int64_t kRepeatSpanNs = 60'000'000'000;

struct RepeatedLine {
    QByteArray text;             // the line after its timestamp, with its end
    std::thread::id source;
    std::int64_t lastSeenNs = 0;
    std::int64_t firstRepeatNs = 0;
    QByteArray lastStamp;        // timestamp of the last repeat counted
    QByteArray lastWhole;        // that repeat as it would have been written
    int repeats = 0;             // lines counted, not written
    bool writtenTwice = false;
};

struct LogFile {
    std::mutex lock;
    std::unique_ptr<QFile> file;   // open, or failed to open (then writes vanish)
    QString path;
    bool closed = false;
    RepeatedLine previous;
};

LogFile& logFile() {
    static LogFile instance;
    return instance;
}

// The line this thread is assembling; written whole by logEnd().
QByteArray& pendingLine() {
    thread_local QByteArray line;
    return line;
}

// How much of the pending line is its timestamp.
int& pendingStampLength() {
    thread_local int length = 0;
    return length;
}

void writeRaw(LogFile& log, const QByteArray& bytes) {
    if (log.file && log.file->isOpen()) {
        log.file->write(bytes);
        log.file->flush();
    }
}

// Writes what the run of repeats has counted; a single repeat as itself.
void writeRepeats(LogFile& log) {
    RepeatedLine& run = log.previous;
    if (run.repeats == 1) {
        writeRaw(log, run.lastWhole);
    } else if (run.repeats > 1) {
        QByteArray line = run.lastStamp + run.text;
        line.chop(1);
        line += " (repeated " + QByteArray::number(run.repeats) + " times)\n";
        writeRaw(log, line);
    }
    run.repeats = 0;
    run.lastWhole.clear();
}

void writeLine(LogFile& log, const QByteArray& line, int stampLength) {
    RepeatedLine& run = log.previous;
    const QByteArray text = line.mid(stampLength);
    const std::thread::id source = std::this_thread::get_id();
    const std::int64_t now = steadyNowNs();
    const bool repeat = !run.text.isEmpty() && text == run.text && source == run.source &&
                        now - run.lastSeenNs <= kRepeatGapNs;
    if (repeat && !run.writtenTwice) {
        // Written a second time as it stands: a pair is no flood.
        writeRaw(log, line);
        run.writtenTwice = true;
        run.lastSeenNs = now;
        return;
    }
    if (repeat) {
        if (run.repeats == 0)
            run.firstRepeatNs = now;
        ++run.repeats;
        run.lastSeenNs = now;
        run.lastStamp = line.left(stampLength);
        run.lastWhole = line;
        if (now - run.firstRepeatNs >= kRepeatSpanNs)
            writeRepeats(log);
        return;
    }
    writeRepeats(log);
    writeRaw(log, line);
    run.text = text;
    run.source = source;
    run.lastSeenNs = now;
    run.writtenTwice = false;
}

// Each process keeps a file of its own: runs that start in the same second
// (parallel command-line recordings) take the next free name instead of
// writing over one another.  A name held by anything, a link included, is
// passed over.
constexpr int kMaxNameTries = 1000;

QString logName(const QString& directory, const QString& stamp, int attempt) {
    const QString suffix = attempt == 0 ? QString() : QStringLiteral("_%1").arg(attempt);
    return directory + "SRLog_" + stamp + suffix + ".txt";
}

void openIfNeeded(LogFile& log) {
    if (log.file || log.closed)
        return;
    const QString directory = dataDirectory();
    QDir().mkpath(directory);
    const QString stamp = wallNow().toString("yyyyMMddhhmmss");
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        log.path = logName(directory, stamp, attempt);
        log.file = std::make_unique<QFile>(log.path);
        if (log.file->open(QIODevice::NewOnly | QIODevice::Append))
            return;
        if (!pathIsTaken(log.path))
            break;  // not a name clash: the folder cannot take the file
    }
    log.file->close();  // stays in place, unopened: later lines are discarded
}

}  // namespace

QByteArray gbkText(const char* utf8Text) { return toGbk(QString::fromUtf8(utf8Text)); }

void logTimestamp() {
    LogFile& log = logFile();
    QByteArray stamp;
    {
        // Local-time conversion re-reads the time zone inside the C library,
        // which is not safe from several threads at once.
        std::lock_guard<std::mutex> guard(log.lock);
        openIfNeeded(log);
        stamp = wallNow().toString("yyyy-MM-dd hh:mm:ss ").toLatin1();
    }
    QByteArray& line = pendingLine();
    line = stamp;
    pendingStampLength() = stamp.size();
}

void logPiece(const QByteArray& bytes) { pendingLine() += bytes; }

void logNumber(std::int64_t value) { pendingLine() += QByteArray::number(static_cast<qlonglong>(value)); }

void logEnd() {
    QByteArray& line = pendingLine();
    line += '\n';
    LogFile& log = logFile();
    {
        std::lock_guard<std::mutex> guard(log.lock);
        openIfNeeded(log);  // a line begun without a timestamp still opens the file
        writeLine(log, line, std::min(pendingStampLength(), int(line.size())));
    }
    line.clear();
    pendingStampLength() = 0;
}

void closeRunLog() {
    LogFile& log = logFile();
    std::lock_guard<std::mutex> guard(log.lock);
    writeRepeats(log);
    log.file.reset();
    log.closed = true;
}

QString runLogPath() {
    LogFile& log = logFile();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.path;
}

}  // namespace tavrisk
