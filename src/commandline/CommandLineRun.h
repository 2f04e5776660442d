// One recording driven from the command line, from its start to the exit of
// the program, with no window: the options' settings, the stop socket, the
// session and what it shows (CommandLineView).  Lives on the GUI thread.
//
// Life: made once the instance id is claimed -> the recording starts from
// the event loop -> a stop request or a termination signal stops it (once
// its first frame is in the file) -> the session's stop ends the run: the
// pending reports are written and readyToExit is emitted.  A start that
// fails, or a stop or signal that comes before the start, ends the run too.
#pragma once

#include "app/CommandLine.h"
#include "app/RecordConfig.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace tavrisk {

class CommandLineView;
class RecordingSession;
class Server;

class CommandLineRun : public QObject {
    Q_OBJECT
public:
    // `stopServer` listens under the request's instance id; made by the
    // caller before the slow set-up, so that a stop sent meanwhile waits in
    // its queue.
    CommandLineRun(RecordConfig config, CommandLineRequest request, std::unique_ptr<Server> stopServer,
                   QObject* parent = nullptr);
    ~CommandLineRun() override;

    // A termination signal: ends the run as a stop request does, or at once
    // when nothing records.
    void onTerminationSignal(int signalNumber);
    // The run is over (possibly before the event loop was entered).
    bool hasQuit() const { return quitting; }

signals:
    // The recording is finished and reported; the program may exit.
    void readyToExit();

private:
    void start();
    void onStopRequest();
    // Stops the recording once its first frame is in the file (an encoder
    // stopped before that leaves a file with no picture), or after 5 s.
    void stopOnceFirstFrameIsIn();
    // The stop itself, now: the first frame is in, or it waited long enough.
    void stopNow();
    // A run that ends before any recording started.
    void endWithoutRecording(const QString& why);
    // Pending reports are written, then the run is over.
    void quit();

    RecordConfig config;
    CommandLineRequest request;
    std::unique_ptr<Server> server;
    std::unique_ptr<CommandLineView> view;
    std::unique_ptr<RecordingSession> session;  // uses `view`, so goes first
    // Whether the recording was attempted, and a stop that came before that.
    bool started = false;
    bool stopBeforeStart = false;
    bool quitting = false;
    // Runs while a stop waits for the first frame: at most this long.
    QTimer firstFrameDeadline;
};

}  // namespace tavrisk
