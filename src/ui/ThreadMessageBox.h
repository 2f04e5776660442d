// A message box that any thread may raise and wait for.  The box itself is
// always shown by the GUI thread; the caller waits on a condition variable
// until the user has closed it or the program quits.
#pragma once

#include <QObject>
#include <QString>

namespace tavrisk {

// Lives on the GUI thread and shows the boxes that other threads posted.
class ThreadMessagePoster : public QObject {
    Q_OBJECT
public:
    ~ThreadMessagePoster() override;

public slots:
    // GUI thread: shows every waiting message as a modal information box over
    // the window in front (none when no window is shown), one after another.
    void showWaiting();

signals:
    // The program is quitting: every open box closes.
    void released();
};

// Returns when the user has closed the box.  Callable from any thread but a
// finishing thread (the GUI thread joins those); on the GUI thread the box
// is shown at once.
void showThreadMessage(const QString& title, const QString& text);

// GUI thread, on the way out: lets every thread still waiting on a box go on,
// so that the threads the program joins can end.  Boxes raised later do not
// wait.
void releaseThreadMessages();

// The engine's thread messages as this run shows them (GUI thread): a box in
// the window, or in a command-line run a line on standard error and in the
// run log, which never waits for anybody.
void installThreadMessageHandler(bool commandLineMode);

}  // namespace tavrisk
