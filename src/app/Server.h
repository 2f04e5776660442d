// The listening end of stop requests: every connection under the instance's
// name is one request.  The socket and its lock live in the user's private
// instance directory, under a file name that stands for the id.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace tavrisk {

class FileLock;

class Server : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Silent,     // no name given: never listens
        Listening,
        NameInUse,  // a live instance holds the name
        Failed,     // no private directory or socket to be had
    };

    // An empty name never listens.  Only the same user can reach the socket.
    explicit Server(const QString& name, QObject* parent = nullptr);
    ~Server() override;

    bool isListening() const;
    Outcome outcome() const { return outcome_; }

signals:
    void stopAndExit();

private:
    Outcome listenUnder(const QString& name);

    std::shared_ptr<QLocalServer> server;
    // Held while listening, so a later instance can tell our socket from one
    // a killed instance left behind without connecting to it.
    std::unique_ptr<FileLock> nameLock;
    Outcome outcome_ = Outcome::Silent;
};

// Where the socket of `name` is, without making anything; empty when the
// user has no instance directory yet.
QString instanceSocketPath(const QString& name);

}  // namespace tavrisk
