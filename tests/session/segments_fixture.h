// A recording session on a real X display and sound server, with a clock the
// test can push forward, for the tests of splitting, the watchdog and the
// automatic stops.
#pragma once

#include "session_fake_view.h"

#include "base/DataDirectory.h"
#include "base/GbkText.h"
#include "base/RunLog.h"
#include "platform/Clock.h"
#include "SessionEnvironment.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "VideoFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace tavrisk::test {

// The run log as text: fixed texts are GBK there, so they are decoded so.
inline QString runLogText() {
    QFile f(runLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return tavrisk::fromGbk(f.readAll());
}

class SegmentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new SessionEnvironment("segments", clock); }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }

    void SetUp() override {
        clock.shiftMs = 0;
        dir = makeScratchDir("segments");
        newSession();
    }
    void TearDown() override { finish(); }

    void newSession() {
        if (session)
            finish();
        session = std::make_unique<RecordingSession>(view);
        view = FakeSessionView();
        view.session = session.get();
        changeSettings(*session, [&](SessionSettings& s) {
            s.outDir = dir + "/";
            s.fileType = FileType::Mkv;
            s.audioDev = QString::fromUtf8("声卡(电脑播放的声音)");
            s.videoFrameRate = 15;
        });
    }
    void finish() {
        if (!session)
            return;
        if (isRunning(session->state()))
            session->stopRecording();
        // A restart thread may still hand its last step to this thread.
        spinUntil([this] { return !session->switching(); }, 5000);
        session->joinFinishingThreads();
        session.reset();
    }
    void startInto(const QString& name) {
        session->setOutputPath(dir + "/" + name);
        session->recordScreen(0);
    }
    int logCount(const char* utf8) const {
        return runLogText().mid(logStart).count(QString::fromUtf8(utf8));
    }
    int trayCount(const char* utf8) const {
        int n = 0;
        for (const auto& m : view.trayMessages)
            n += m.first == QString::fromUtf8("提示") && m.second == QString::fromUtf8(utf8);
        return n;
    }
    int stallLines() const {
        return logCount("编码线程阻塞") + logCount("视频捕获线程阻塞") + logCount("音频捕获线程阻塞");
    }
    void markLog() { logStart = runLogText().size(); }

    static inline SessionEnvironment* environment = nullptr;
    static inline ShiftedClock clock;
    QString dir;
    FakeSessionView view;
    std::unique_ptr<RecordingSession> session;
    int logStart = 0;
};

}  // namespace tavrisk::test
