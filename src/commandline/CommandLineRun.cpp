#include "commandline/CommandLineRun.h"

#include "app/RunOutcome.h"
#include "app/Server.h"
#include "app/UpdateCheck.h"
#include "base/RunLog.h"
#include "commandline/CommandLineView.h"
#include "engine/CastScreenSource.h"
#include "session/RecordingSession.h"
#include "session/SessionExit.h"

namespace tavrisk {
namespace {

// A start that has written nothing in this time is stopped as it is.
constexpr int kMostFirstFrameWaitMs = 5000;

}  // namespace

CommandLineRun::CommandLineRun(RecordConfig recordConfig, CommandLineRequest commandLineRequest,
                               std::unique_ptr<Server> stopServer, QObject* parent)
    : QObject(parent),
      config(std::move(recordConfig)),
      request(std::move(commandLineRequest)),
      server(std::move(stopServer)),
      view(std::make_unique<CommandLineView>([this] { quit(); })) {
    if (server)
        connect(server.get(), &Server::stopAndExit, this, &CommandLineRun::onStopRequest);
    // Which screen input this desktop offers, once per run, before anything
    // is recorded.
    logScreenInputChoice();
    session = std::make_unique<RecordingSession>(*view);
    // The camera overlay would be a window of the run's own: it stays off.
    config.useCamera = false;
    finishRecordingAtExit(session.get());
    // No device check beside the start: its lists serve only the settings
    // dialog, and the recording's own opening of the screen and the sound
    // source says what does not open, without a second opening of each on
    // a thread of its own at the same moment.
    // A stop that waits for the first frame ends at it, or at the bound.
    firstFrameDeadline.setSingleShot(true);
    firstFrameDeadline.setInterval(kMostFirstFrameWaitMs);
    connect(&firstFrameDeadline, &QTimer::timeout, this, &CommandLineRun::stopNow);
    connect(session.get(), &RecordingSession::firstFrameIn, this, [this] {
        if (firstFrameDeadline.isActive())
            stopNow();
    });
    // From the event loop, so that a start failing at once can already end
    // the program through readyToExit; the updater comes after it.
    QTimer::singleShot(0, this, &CommandLineRun::start);
    if (config.checkUpdate)
        QTimer::singleShot(0, this, [this] { runUpdateCheck(config.updaterClientSecret, config.checkBeta); });
}

CommandLineRun::~CommandLineRun() {
    finishRecordingAtExit(nullptr);
    session.reset();  // waits for pending reports
}

void CommandLineRun::start() {
    if (quitting)
        return;  // a signal ended the run before it began
    started = true;
    applyFilePath(request, config);
    logLine(kInfo, "命令行模式, 实例ID: ", request.instanceId);
    if (stopBeforeStart) {
        endWithoutRecording(QStringLiteral("tavrisk: stopped before the recording started; no file was written"));
        return;
    }
    session->setCommandLineMode(true);
    session->setSettings(sessionSettingsOf(config));
    session->setOutputPath(request.filePath);
    session->makeDefaultFileName();
    if (request.allScreen)
        session->recordAllScreens();
    else
        session->recordScreen(unsigned(request.screenIndex));
    // A start that failed has told why; the run ends with a failure instead
    // of waiting for a stop that has nothing to stop.
    if (!isRunning(session->state())) {
        noteRunFailure(QStringLiteral("tavrisk: the recording could not start"));
        quit();
    }
}

void CommandLineRun::onStopRequest() {
    logLine(kInfo, "收到停止请求");
    if (isRunning(session->state()))
        stopOnceFirstFrameIsIn();
    else if (!started)
        stopBeforeStart = true;  // acted on as soon as the run begins
}

void CommandLineRun::onTerminationSignal(int signalNumber) {
    logLine(kInfo, "收到结束信号 ", signalNumber);
    if (quitting)
        return;
    if (!started) {
        endWithoutRecording(QStringLiteral("tavrisk: ended by a signal before the recording started; "
                                           "no file was written"));
        return;
    }
    // The session's stop ends the run once the files are closed.
    if (isRunning(session->state()))
        stopOnceFirstFrameIsIn();
    else
        quit();
}

void CommandLineRun::stopOnceFirstFrameIsIn() {
    if (!isRunning(session->state()) || firstFrameDeadline.isActive())
        return;  // nothing to stop, or a stop already waits for the frame
    if (session->firstFrameWritten()) {
        stopNow();
        return;
    }
    logLine(kInfo, "首帧写入前收到停止, 写入首帧后结束");
    tellCaller(QStringLiteral("tavrisk: stop came before the first frame; stopping once it is in the file"));
    firstFrameDeadline.start();
}

void CommandLineRun::stopNow() {
    firstFrameDeadline.stop();
    if (isRunning(session->state()))
        session->stopRecording();
}

void CommandLineRun::endWithoutRecording(const QString& why) {
    logLine(kInfo, "录制开始前结束");
    tellCaller(why);
    quit();
}

void CommandLineRun::quit() {
    if (quitting)
        return;
    quitting = true;
    firstFrameDeadline.stop();
    // Pending reports of the recording are written before the program ends.
    session->joinFinishingThreads();
    emit readyToExit();
}

}  // namespace tavrisk
