#include "app/Server.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace tavrisk {
namespace {

// Where QLocalServer puts the socket of a name.
QString socketPath(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return name;
    return QDir::tempPath() + '/' + name;
}

// A socket file nobody answers on.  Only special files qualify: a regular file
// or a directory under that name is never ours to delete.
bool isDeadSocket(const QString& name) {
    const QFileInfo info(socketPath(name));
    if (!info.exists() || info.isFile() || info.isDir() || info.isSymLink())
        return false;
    QLocalSocket probe;
    probe.connectToServer(name);
    return !probe.waitForConnected(500);
}

}  // namespace

Server::Server(const QString& name, QObject* parent)
    : QObject(parent), server(std::make_shared<QLocalServer>()) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        // The connection carries no data; close it and take it as the request.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            socket->close();
            socket->deleteLater();
            emit stopAndExit();
        }
    });
    if (!name.isEmpty())
        listenUnder(name);
}

Server::~Server() {
    if (server)
        server->close();
}

bool Server::isListening() const { return server->isListening(); }

bool Server::claimName(const QString& name) {
    auto lock = std::make_unique<QLockFile>(socketPath(name) + ".lock");
    lock->setStaleLockTime(0);  // a holder is alive exactly as long as its process
    if (!lock->tryLock(0))
        return false;
    nameLock = std::move(lock);
    return true;
}

void Server::listenUnder(const QString& name) {
    // Another live instance holds the name: leave its socket alone.  This
    // check comes first because listening may move our socket over any file
    // of that name, a live one included.
    if (!claimName(name))
        return;
    if (server->listen(name))
        return;
    // We hold the name, so a socket still in place was left by a crashed
    // instance; the probe makes sure no foreign program answers on it.
    if (server->serverError() == QAbstractSocket::AddressInUseError && isDeadSocket(name)) {
        QLocalServer::removeServer(name);
        if (server->listen(name))
            return;
    }
    nameLock.reset();
}

}  // namespace tavrisk
