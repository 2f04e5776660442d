// One window per user: the first GUI launch listens on a well-known socket in
// the private instance directory, and a later one asks it to show its bar
// instead of opening a second bar and tray icon.  Command-line runs never
// take part.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tavrisk {

class FileLock;

class GuiInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,      // this process is the window; it listens for "show"
        Forwarded,  // another window runs and was asked to show itself
        Alone,      // no desktop to share, or no private directory or socket: runs on by itself
    };

    explicit GuiInstance(QObject* parent = nullptr);
    ~GuiInstance() override;

    // Takes the window's place or hands the launch to the window that has it.
    // Waits (a few seconds at most) only for a window that is still starting.
    Outcome claim();
    // Why the last claim ended as it did, for the run log (empty: no desktop).
    QString detail() const { return detail_; }

signals:
    void showRequested();
    // Anything but the one request: ignored, and said for the run log.
    void ignoredRequest(const QString& what);

private:
    bool listen(const QString& path);
    bool askToShow(const QString& path);
    void readRequest(QLocalSocket* socket, bool callerGone);

    std::unique_ptr<FileLock> lock_;
    std::unique_ptr<QLocalServer> server_;
    QString detail_;
};

// The socket of the user's window on this display, without making anything;
// empty when the user has no instance directory yet or there is no display.
QString guiInstanceSocketPath();

}  // namespace tavrisk
