#include "app/Client.h"

#include <QLocalSocket>

namespace tavrisk {

Client::Client(const QString& name, QObject* parent)
    : QObject(parent), socket(std::make_shared<QLocalSocket>()) {
    if (!name.isEmpty())
        socket->connectToServer(name, QIODevice::ReadWrite);
}

Client::~Client() = default;

}  // namespace tavrisk
