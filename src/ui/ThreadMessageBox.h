// A message box that any thread may raise and wait for.  The box itself is
// always shown by the GUI thread; the caller waits in a local event loop of
// its own until the user has closed it.
#pragma once

#include <QObject>
#include <QString>

namespace tavrisk {

class ThreadMessageBox : public QObject {
    Q_OBJECT
public:
    ThreadMessageBox(QString title, QString text);
    ~ThreadMessageBox() override;

    const QString title;
    const QString text;

public slots:
    // GUI thread: shows a modal information box over the window in front
    // (none when no window is shown), then deletes this object.
    void onShow();

signals:
    // The caller may go on: the box was closed, or the program is quitting.
    void released();
};

// Returns when the user has closed the box.  Callable from any thread but a
// finishing thread (the GUI thread joins those).
void showThreadMessage(const QString& title, const QString& text);

// GUI thread, on the way out: lets every thread still waiting on a box go on,
// so that the threads the program joins can end.  Boxes shown later (none
// should be) do not wait.
void releaseThreadMessages();

// The engine's thread messages as this run shows them: a box in the window, or
// in a command-line run a line on standard error and in the run log, which
// never waits for anybody.
void installThreadMessageHandler(bool commandLineMode);

}  // namespace tavrisk
