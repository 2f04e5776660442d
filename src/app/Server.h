// The listening end of stop requests: every connection under the instance's
// name is one request.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tavrisk {

class Server : public QObject {
    Q_OBJECT
public:
    // An empty name never listens.  Only the same user may connect.
    explicit Server(const QString& name, QObject* parent = nullptr);
    ~Server() override;

    bool isListening() const;

signals:
    void stopAndExit();

private:
    void listenUnder(const QString& name);
    bool claimName(const QString& name);

    std::shared_ptr<QLocalServer> server;
    // Held while listening, so a later instance can tell our socket from one
    // a crashed instance left behind without connecting to it.
    std::unique_ptr<QLockFile> nameLock;
};

}  // namespace tavrisk
