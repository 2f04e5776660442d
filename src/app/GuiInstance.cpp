#include "app/GuiInstance.h"

#include "platform/FileLock.h"
#include "platform/RuntimeDirectory.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace tavrisk {
namespace {

// "gui." and the display the window is on: an instance id's file name never
// holds a dot, so no -instanceId can reach or block the window's socket, and
// a window on another display (another desktop of the same user) is another
// window.
const char* const kSocketPrefix = "gui.";
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
constexpr int kLongestRequest = 64;
// A window that has its lock but is not listening yet is still starting.
constexpr int kStartingWindowMs = 5000;
constexpr int kRetryMs = 100;
// A caller that connects and says nothing is dropped after this.
constexpr int kSilentCallerMs = 2000;

// The desktop the window shows on; empty where there is none to share (the
// offscreen platform of tests and headless runs).
QString displayKey() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return QStringLiteral("x11-") + qEnvironmentVariable("DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("wayland-") + qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return {};
}

QString socketPathIn(const QString& directory, const QString& key) {
    return directory + '/' + QLatin1String(kSocketPrefix) + instanceFileName(key);
}

}  // namespace

QString guiInstanceSocketPath() {
    const QString directory = instanceDirectory(false);
    const QString key = displayKey();
    return directory.isEmpty() || key.isEmpty() ? QString() : socketPathIn(directory, key);
}

GuiInstance::GuiInstance(QObject* parent) : QObject(parent) {}

GuiInstance::~GuiInstance() {
    if (server_)
        server_->close();  // removes our socket while we still hold the lock
    lock_.reset();
}

GuiInstance::Outcome GuiInstance::claim() {
    const QString key = displayKey();
    if (key.isEmpty()) {
        detail_.clear();  // no desktop, nothing to share
        return Outcome::Alone;
    }
    const QString directory = instanceDirectory(true);
    if (directory.isEmpty()) {
        detail_ = QStringLiteral("no private runtime directory");
        return Outcome::Alone;
    }
    const QString path = socketPathIn(directory, key);
    auto lock = std::make_unique<FileLock>(path + ".lock");
    switch (lock->tryLock()) {
    case FileLock::Result::Taken:
        lock_ = std::move(lock);
        if (listen(path))
            return Outcome::First;
        detail_ = QStringLiteral("cannot listen on ") + path;
        return Outcome::Alone;
    case FileLock::Result::HeldElsewhere:
        if (askToShow(path))
            return Outcome::Forwarded;
        // It may have ended meanwhile and left the place free.
        if (lock->tryLock() == FileLock::Result::Taken) {
            lock_ = std::move(lock);
            if (listen(path))
                return Outcome::First;
        }
        detail_ = QStringLiteral("the running window did not answer on ") + path;
        return Outcome::Alone;
    case FileLock::Result::Failed:
        break;
    }
    detail_ = QStringLiteral("cannot lock ") + path + ".lock";
    return Outcome::Alone;
}

bool GuiInstance::listen(const QString& path) {
    server_ = std::make_unique<QLocalServer>();
    // The directory keeps everybody else out; bound in place, never moved over a file.
    server_->setSocketOptions(QLocalServer::NoOptions);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket, false); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                readRequest(socket, true);
                socket->deleteLater();
            });
            QTimer::singleShot(kSilentCallerMs, socket, [socket] { socket->abort(); });
        }
    });
    if (server_->listen(path))
        return true;
    // We hold the lock, so a socket in its place was left by a killed window.
    return server_->serverError() == QAbstractSocket::AddressInUseError && removeStaleSocket(path) &&
           server_->listen(path);
}

void GuiInstance::readRequest(QLocalSocket* socket, bool callerGone) {
    const QByteArray received = socket->peek(kLongestRequest + 1);
    if (received.isEmpty() || (!callerGone && received.size() < kShowRequest.size() && !received.contains('\n')))
        return;  // the rest is still on its way
    socket->readAll();
    if (received == kShowRequest) {
        emit showRequested();
        socket->write(kShownAnswer);
    } else {
        emit ignoredRequest(QString::fromLatin1(received.left(kLongestRequest).toPercentEncoding()));
    }
    socket->disconnectFromServer();
}

bool GuiInstance::askToShow(const QString& path) {
    const QDeadlineTimer deadline(kStartingWindowMs);
    QLocalSocket socket;
    // No event loop to wait on: the other process may be between taking its
    // lock and listening, so connecting is tried again for a short while.
    for (;;) {
        socket.connectToServer(path, QIODevice::ReadWrite);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRetryMs);
    }
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1000))))
        return false;
    // A window that is already on its way out takes the connection but
    // never answers.
    QByteArray answer;
    while (answer.size() < kShownAnswer.size() &&
           socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
        answer += socket.readAll();
    if (answer.isEmpty())
        answer = socket.readAll();  // answered and hung up at once
    return answer == kShownAnswer;
}

}  // namespace tavrisk
