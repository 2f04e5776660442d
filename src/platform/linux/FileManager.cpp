#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace tavrisk {
namespace {

const char* const kService = "org.freedesktop.FileManager1";

bool fileManagerServiceAvailable(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    if (daemon->isServiceRegistered(kService)) return true;
    const QDBusReply<QStringList> activatable =
        daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

bool showOverDBus(const QString& path) {
    // Without an address libdbus would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerServiceAvailable(bus)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, "/org/freedesktop/FileManager1", kService, "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()}
         << QString();
    // Sent without waiting for the reply.
    return bus.send(call);
}

}  // namespace

void showInFileManager(const QString& path) {
    if (qEnvironmentVariableIntValue("TAVRISK_NO_FILE_MANAGER") == 1) return;
    if (showOverDBus(path)) return;
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
}

}  // namespace tavrisk
