// The sending end of a stop request: connecting is the whole message.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalSocket;

namespace tavrisk {

class Client : public QObject {
    Q_OBJECT
public:
    // Connects to the server of that name when the name is not empty; writes
    // nothing.  Destroying the client hangs up.
    explicit Client(const QString& name, QObject* parent = nullptr);
    ~Client() override;

    // Whether an instance took the connection, waiting at most `timeoutMs`.
    bool answered(int timeoutMs);

private:
    std::shared_ptr<QLocalSocket> socket;
};

}  // namespace tavrisk
