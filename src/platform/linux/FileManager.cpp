/*
 * Shows a file or folder in the desktop's file manager, or opens a file or web address with its
 * default application. The FileManager1 D-Bus service is tried first when it is running or can be
 * started on demand; otherwise xdg-open is started detached. Setting TAVRISK_NO_FILE_MANAGER to 1
 * turns every entry point off.
 */
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace tavrisk {
namespace {

const char* const kService = "org.freedesktop.FileManager1";

bool turnedOff() { return qEnvironmentVariableIntValue("TAVRISK_NO_FILE_MANAGER") == 1; }

bool fileManagerServiceAvailable(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    if (daemon->isServiceRegistered(kService)) return true;
    // A service that is not yet running still counts when the bus daemon can start it on
    // activation.
    const QDBusReply<QStringList> activatable =
        daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

// `method` is ShowItems (the file selected in its folder) or ShowFolders.
bool showOverDBus(const char* method, const QString& absolutePath) {
    // Without an address libdbus would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerServiceAvailable(bus)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, "/org/freedesktop/FileManager1", kService, method);
    // ShowItems and ShowFolders take a list of file URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Sent without waiting for the reply.
    return bus.send(call);
}

bool startOpener(const QString& argument) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argument});
}

}  // namespace

void showInFileManager(const QString& path) {
    if (turnedOff()) return;
    if (showOverDBus("ShowItems", QFileInfo(path).absoluteFilePath())) return;
    // The fallback opens the containing folder, not the file: /home/u/a.mp4 opens /home/u.
    startOpener(QFileInfo(path).absolutePath());
}

void showFolderInFileManager(const QString& directory) {
    if (turnedOff()) return;
    const QString absolute = QDir(directory).absolutePath();
    if (showOverDBus("ShowFolders", absolute)) return;
    startOpener(absolute);
}

bool openWithDefaultHandler(const QString& localFileOrWebAddress) {
    if (turnedOff() || localFileOrWebAddress.isEmpty()) return false;
    const QUrl url(localFileOrWebAddress);
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile())
        return startOpener(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // Only http and https addresses that have a host are passed on, fully percent-encoded; other
    // schemes return false.
    if ((scheme == "http" || scheme == "https") && url.isValid() && !url.host().isEmpty())
        return startOpener(url.toString(QUrl::FullyEncoded));
    // A plain path with no scheme is accepted only when it names an existing file, resolved
    // against the working folder.
    if (scheme.isEmpty() && QFileInfo(localFileOrWebAddress).isFile())
        return startOpener(QFileInfo(localFileOrWebAddress).absoluteFilePath());
    return false;
}

}  // namespace tavrisk
