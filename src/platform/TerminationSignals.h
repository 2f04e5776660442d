// SIGTERM, SIGINT and SIGHUP as requests to the program's event loop: the
// handler only writes a byte to a pipe, and a socket notifier turns it into a
// signal on the thread that made this object.  The first request is passed
// on; a second is ignored while the program finishes; a third ends the
// process at once, as the signal would have without us.  A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tavrisk {

// A termination signal has arrived; readable from any thread, for waits
// that run on the GUI thread where the request itself cannot reach them.
bool terminationSignalled();

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One per process; installs the handlers.  Signals that arrive from then
    // on wait in the pipe until delivery starts.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;  // puts the default actions back

    // Emits the waiting and all later requests from the event loop; called
    // once the receivers are connected, so that a local event loop run
    // before (a splash screen painting itself) cannot deliver them to nobody.
    void startDelivery();

signals:
    void quitRequested(int signalNumber);
    // A later signal that was ignored because the first is being handled.
    void repeatIgnored(int signalNumber);

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    int requestsSeen_ = 0;
    unsigned installed_ = 0;  // bit per signal number we handle
};

}  // namespace tavrisk
