#include "app/RunLog.h"

#include "app/DataDirectory.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <memory>
#include <mutex>

namespace tavrisk {
namespace {

struct LogFile {
    std::mutex lock;
    std::unique_ptr<QFile> file;   // open, or failed to open (then writes vanish)
    QString path;
    bool closed = false;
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

void openIfNeeded(LogFile& log) {
    if (log.file || log.closed)
        return;
    const QString directory = dataDirectory();
    QDir().mkpath(directory);
    log.path = directory + "SRLog_" + wallNow().toString("yyyyMMddhhmmss") + ".txt";
    log.file = std::make_unique<QFile>(log.path);
    if (!log.file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.file->close();  // stays in place, unopened: later lines are discarded
}

}  // namespace

QByteArray gbkText(const char* utf8Text) {
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    const QString text = QString::fromUtf8(utf8Text);
    return gbk ? gbk->fromUnicode(text) : text.toUtf8();
}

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
        if (log.file && log.file->isOpen()) {
            log.file->write(line);
            log.file->flush();
        }
    }
    line.clear();
}

void closeRunLog() {
    LogFile& log = logFile();
    std::lock_guard<std::mutex> guard(log.lock);
    log.file.reset();
    log.closed = true;
}

QString runLogPath() {
    LogFile& log = logFile();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.path;
}

}  // namespace tavrisk
