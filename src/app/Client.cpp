/*
 * Opens a local-socket connection to a running instance in the constructor and lets the caller
 * check, with a bounded wait, whether that connection was accepted.
 */
#include "app/Client.h"

#include "app/Server.h"

#include <QLocalSocket>

namespace tavrisk {

Client::Client(const QString& name, QObject* parent)
    : QObject(parent), socket(std::make_shared<QLocalSocket>()) {
    const QString path = instanceSocketPath(name);
    // An empty path leaves the socket unconnected, so answered returns false at once.
    if (!path.isEmpty())
        socket->connectToServer(path, QIODevice::ReadWrite);
}

Client::~Client() = default;

bool Client::answered(int timeoutMs) {
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;
    if (socket->state() == QLocalSocket::UnconnectedState)
        return false;
    return socket->waitForConnected(timeoutMs);
}

}  // namespace tavrisk
