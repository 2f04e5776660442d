#include "ui/ThreadMessageBox.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "engine/ThreadMessageHook.h"
#include "ui/InformationBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace tavrisk {
namespace {

struct WaitingMessage {
    QString title;
    QString text;
    bool answered = false;
};

// The hand-over between the raising threads and the GUI thread goes through
// this lock and condition variable, never through the toolkit's event queue
// alone: the queue only wakes the GUI thread up.
std::mutex handOverLock;
std::condition_variable answeredWake;
std::deque<std::shared_ptr<WaitingMessage>> waiting;
ThreadMessagePoster* poster = nullptr;  // GUI thread's; null when none
bool releasedForGood = false;

// The window the user is looking at: the active one, else the first shown.
// (The list of top-level widgets has no stable order and holds hidden helper
// windows, so its first entry could be anything.)
QWidget* boxParent() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            return w;
    return nullptr;
}

void showBox(ThreadMessagePoster* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, boxParent());
    box.setObjectName("ThreadMessageBox");
    QObject::connect(owner, &ThreadMessagePoster::released, &box, &QMessageBox::reject);
    box.exec();
}

// The next waiting message, and whether the program is quitting meanwhile.
std::shared_ptr<WaitingMessage> takeNext(bool* released) {
    std::lock_guard<std::mutex> guard(handOverLock);
    *released = releasedForGood;
    if (waiting.empty())
        return nullptr;
    std::shared_ptr<WaitingMessage> next = waiting.front();
    waiting.pop_front();
    return next;
}

void answer(WaitingMessage& message) {
    {
        std::lock_guard<std::mutex> guard(handOverLock);
        message.answered = true;
    }
    answeredWake.notify_all();
}

}  // namespace

ThreadMessagePoster::~ThreadMessagePoster() {
    std::lock_guard<std::mutex> guard(handOverLock);
    if (poster == this)
        poster = nullptr;
}

void ThreadMessagePoster::showWaiting() {
    bool released = false;
    while (std::shared_ptr<WaitingMessage> next = takeNext(&released)) {
        if (!released)
            showBox(this, next->title, next->text);
        answer(*next);
    }
}

void showThreadMessage(const QString& title, const QString& text) {
    auto message = std::make_shared<WaitingMessage>(WaitingMessage{title, text});
    std::unique_lock<std::mutex> guard(handOverLock);
    if (releasedForGood || !poster)
        return;
    if (QThread::currentThread() == poster->thread()) {
        ThreadMessagePoster* owner = poster;
        guard.unlock();
        showBox(owner, title, text);
        return;
    }
    waiting.push_back(message);
    // Posted by name under the lock, so the poster cannot go meanwhile.
    QMetaObject::invokeMethod(poster, "showWaiting", Qt::QueuedConnection);
    answeredWake.wait(guard, [&] { return message->answered || releasedForGood; });
}

void releaseThreadMessages() {
    ThreadMessagePoster* owner = nullptr;
    {
        std::lock_guard<std::mutex> guard(handOverLock);
        releasedForGood = true;
        waiting.clear();
        owner = poster;
    }
    answeredWake.notify_all();
    // GUI thread: the open boxes live here.
    if (owner)
        emit owner->released();
}

void installThreadMessageHandler(bool commandLineMode) {
    {
        std::lock_guard<std::mutex> guard(handOverLock);
        releasedForGood = false;
        if (!poster && QCoreApplication::instance()) {
            // Goes with the application object, on the GUI thread.
            poster = new ThreadMessagePoster;
            poster->setParent(QCoreApplication::instance());
        }
    }
    if (commandLineMode) {
        setThreadMessageHandler([](const QString& title, const QString& text) {
            const QString line = informationLine(title, text);
            logLine(kWarning, line);
            tellCaller(QStringLiteral("tavrisk: ") + line);
        });
    } else {
        setThreadMessageHandler(showThreadMessage);
    }
}

}  // namespace tavrisk
