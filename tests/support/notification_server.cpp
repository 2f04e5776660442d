// A desktop notification server for tests, on a private session bus: notes
// every Notify call as one JSON line in the file named by its argument, and
// takes commands from the test under /control (invoke an action as if the
// user clicked it; read the X clipboard, which it watches as any client can).
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

#include <cstdio>

namespace {

const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Notifications(QString record) : record_(std::move(record)) {}

public slots:
    QStringList GetCapabilities() { return {"actions", "body"}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "tests";
        version = "1";
        specVersion = "1.2";
        return "test-notifications";
    }
    uint Notify(const QString& application, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeoutMs) {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        const uint id = ++lastId_;
        const QJsonObject line{{"id", int(id)},           {"application", application},
                               {"summary", summary},      {"body", body},
                               {"actions", QJsonArray::fromStringList(actions)},
                               {"timeout", timeoutMs}};
        QFile file(record_);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        return id;
    }
    void CloseNotification(uint id) {
        QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, "NotificationClosed");
        closed << id << uint(3);
        QDBusConnection::sessionBus().send(closed);
    }

private:
    QString record_;
    uint lastId_ = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tavrisk.TestNotifications")
public slots:
    // What a server sends when the user clicks an action's button.
    void InvokeAction(uint id, const QString& key) {
        QDBusMessage invoked = QDBusMessage::createSignal(kPath, kInterface, "ActionInvoked");
        invoked << id << key;
        QDBusConnection::sessionBus().send(invoked);
    }
    QString ClipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: notification_server RECORD_FILE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications(QString::fromLocal8Bit(argv[1]));
    Control control;
    if (!bus.registerObject(kPath, &notifications, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject("/control", &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "notification_server: cannot take the bus name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return application.exec();
}

#include "notification_server.moc"
