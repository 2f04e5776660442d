#include "app/Server.h"

#include "platform/FileLock.h"
#include "platform/RuntimeDirectory.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace tavrisk {

QString instanceSocketPath(const QString& name) {
    const QString directory = instanceDirectory(false);
    if (directory.isEmpty() || name.isEmpty())
        return {};
    return directory + '/' + instanceFileName(name);
}

Server::Server(const QString& name, QObject* parent)
    : QObject(parent), server(std::make_shared<QLocalServer>()) {
    // The directory already keeps everybody else out; without socket options
    // the socket is bound in place and never moved over an existing file.
    server->setSocketOptions(QLocalServer::NoOptions);
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        // The connection carries no data; close it and take it as the request.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            socket->close();
            socket->deleteLater();
            emit stopAndExit();
        }
    });
    if (!name.isEmpty())
        outcome_ = listenUnder(name);
}

Server::~Server() {
    if (server)
        server->close();  // removes our socket, while we still hold the name
    nameLock.reset();
}

bool Server::isListening() const { return server->isListening(); }

Server::Outcome Server::listenUnder(const QString& name) {
    const QString directory = instanceDirectory(true);
    if (directory.isEmpty())
        return Outcome::Failed;
    const QString path = directory + '/' + instanceFileName(name);
    // Claimed before listening: a live instance's socket is never touched.
    auto lock = std::make_unique<FileLock>(path + ".lock");
    switch (lock->tryLock()) {
    case FileLock::Result::Taken:
        break;
    case FileLock::Result::HeldElsewhere:
        return Outcome::NameInUse;
    case FileLock::Result::Failed:
        return Outcome::Failed;
    }
    if (!server->listen(path)) {
        // We hold the name, so a socket in its place was left by a killed
        // instance of ours.
        if (server->serverError() != QAbstractSocket::AddressInUseError || !removeStaleSocket(path) ||
            !server->listen(path))
            return Outcome::Failed;
    }
    nameLock = std::move(lock);
    return Outcome::Listening;
}

}  // namespace tavrisk
