// The audit log as written and as checked: what a crash, a late line or a
// taken name leave behind.
#include "evidence/AuditChain.h"
#include "evidence/AuditLog.h"

#include "TestFiles.h"
#include "TestServices.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tavrisk::test {
namespace {

// A log of a short recording: start, a file, a pause and resume, its close, the stop.
QByteArray writtenLog(const QString& path) {
    AuditLog log;
    QString error;
    EXPECT_TRUE(log.open(path, &error)) << error.toStdString();
    log.start({"1.0", "host", "user", QRect(0, 0, 640, 480), "screen", "x11shm", {}, "ab"});
    log.fileOpened("/v/rec.mkv");
    log.pause();
    log.resume();
    log.fileClosed({"/v/rec.mkv", 1000, 3, QString(64, 'c'), true});
    log.stop("stopped");
    log.pause();  // after the stop: not written
    return readAll(path);
}

TEST(AuditChain, WhatIsLeftOfALogIsCheckedUpToItsLastWholeLine) {
    struct Case {
        const char* label;
        std::function<QByteArray(const QByteArray&)> leave;
        int events;
        int firstBadLine;
        bool terminated;
        const char* problem;
    };
    const auto lines = [](const QByteArray& log) { return log.count('\n'); };
    const std::vector<Case> cases = {
        {"whole", [](const QByteArray& log) { return log; }, 6, 0, true, ""},
        {"killed before the stop", [](const QByteArray& log) { return log.left(log.lastIndexOf('\n', -2) + 1); }, 5, 0,
         false, ""},
        {"cut off in the middle of its last line",
         [](const QByteArray& log) { return log.left(log.size() - 20); }, 5, 6, false, "is not a JSON object"},
        {"a line appended after the stop",
         [&](const QByteArray& log) { return log + log.split('\n')[2] + '\n'; }, 6, 7, true, "follows the stop event"},
        {"started in the middle", [](const QByteArray& log) { return log.mid(log.indexOf('\n') + 1); }, 0, 1, false,
         "does not carry the SHA-256"},
        {"empty", [](const QByteArray&) { return QByteArray(); }, 0, 1, false, "is missing"},
    };
    const QString dir = makeScratchDir("audit chain");
    const QByteArray log = writtenLog(dir + "/rec.mkv.audit.jsonl");
    ASSERT_EQ(lines(log), 6) << log.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChainCheck check = checkAuditChain(c.leave(log));
        EXPECT_EQ(check.events, c.events);
        EXPECT_EQ(check.firstBadLine, c.firstBadLine) << check.problem.toStdString();
        EXPECT_EQ(check.terminated, c.terminated);
        EXPECT_TRUE(check.problem.contains(c.problem)) << check.problem.toStdString();
    }
    const ChainCheck whole = checkAuditChain(log);
    EXPECT_EQ(whole.keyFingerprint, "ab");
    EXPECT_EQ(whole.closedFiles.value("rec.mkv"), QString(64, 'c'));
}

// The log is made new: a file or a link already under its name is left as
// it is, and nothing is written anywhere.
TEST(AuditChain, ATakenNameIsNeverWrittenOverOrThrough) {
    const QString dir = makeScratchDir("audit taken");
    QFile existing(dir + "/file.audit.jsonl");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    ASSERT_TRUE(QFile::link(dir + "/target", dir + "/link.audit.jsonl"));
    for (const QString& name : {"file.audit.jsonl", "link.audit.jsonl"}) {
        SCOPED_TRACE(name.toStdString());
        AuditLog log;
        QString error;
        EXPECT_FALSE(log.open(dir + "/" + name, &error));
        EXPECT_FALSE(error.isEmpty());
        log.start({});
        log.stop("stopped");
        EXPECT_FALSE(log.healthy());
    }
    EXPECT_EQ(readAll(dir + "/file.audit.jsonl"), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(dir + "/target"));
}

}  // namespace
}  // namespace tavrisk::test
