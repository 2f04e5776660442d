#include "ui/ThreadMessageBox.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/ThreadMessageHook.h"
#include "ui/InformationBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <set>

namespace tavrisk {
namespace {

// Boxes shown or about to be shown; touched by callers and the GUI thread.
std::mutex openBoxesLock;
std::set<ThreadMessageBox*> openBoxes;
std::atomic<bool> releasedForGood{false};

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

}  // namespace

ThreadMessageBox::ThreadMessageBox(QString boxTitle, QString boxText)
    : title(std::move(boxTitle)), text(std::move(boxText)) {
    std::lock_guard<std::mutex> guard(openBoxesLock);
    openBoxes.insert(this);
}

ThreadMessageBox::~ThreadMessageBox() {
    std::lock_guard<std::mutex> guard(openBoxesLock);
    openBoxes.erase(this);
}

void ThreadMessageBox::onShow() {
    {
        // Pairs with the caller's registration: what the caller's thread
        // wrote before posting is seen here through a lock of our own, not
        // only through the toolkit's event queue.
        std::lock_guard<std::mutex> guard(openBoxesLock);
    }
    if (!releasedForGood) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, boxParent());
        box.setObjectName("ThreadMessageBox");
        connect(this, &ThreadMessageBox::released, &box, &QMessageBox::reject);
        box.exec();
    }
    emit released();
    deleteLater();
}

void showThreadMessage(const QString& title, const QString& text) {
    if (releasedForGood || !QCoreApplication::instance())
        return;
    QEventLoop loop;
    auto* box = new ThreadMessageBox(title, text);
    // Either ends the wait; whichever comes first, the loop is still there.
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(box, &ThreadMessageBox::released, &loop, &QEventLoop::quit);
    box->moveToThread(QCoreApplication::instance()->thread());
    // Posted by name: the toolkit allocates and runs the call event itself.
    QMetaObject::invokeMethod(box, "onShow", Qt::QueuedConnection);
    loop.exec();
}

void releaseThreadMessages() {
    releasedForGood = true;
    std::set<ThreadMessageBox*> boxes;
    {
        std::lock_guard<std::mutex> guard(openBoxesLock);
        boxes = openBoxes;
    }
    // GUI thread: the boxes live here and are deleted only here.
    for (ThreadMessageBox* box : boxes)
        emit box->released();
}

void installThreadMessageHandler(bool commandLineMode) {
    releasedForGood = false;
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
