#include "platform/PowerInhibit.h"

#include "platform/ThreadName.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QVariant>

#include <mutex>
#include <system_error>
#include <thread>

namespace tavrisk {
namespace {

const char* const kReason = "Screen recording in progress";

// The login manager keeps its inhibition while we hold this descriptor open.
QDBusUnixFileDescriptor& sleepLock() {
    static QDBusUnixFileDescriptor descriptor;
    return descriptor;
}

void inhibitScreenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit");
    call << QCoreApplication::applicationName() << QString::fromLatin1(kReason);
    // The cookie is not needed: the inhibition ends with our bus connection.
    bus.call(call, QDBus::Block, 2000);
}

void inhibitSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit");
    call << QString::fromLatin1("sleep:idle") << QCoreApplication::applicationName()
         << QString::fromLatin1(kReason) << QString::fromLatin1("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 2000);
    if (reply.isValid())
        sleepLock() = reply.value();
}

// The requests wait for the bus (which may first have to be started) and for
// each answer, up to seconds: they run beside the start of a recording, not
// before it, on a thread the application joins as it ends, while its bus
// connections still work.
struct Requests {
    std::mutex lock;
    std::thread thread;
    // An exit that skipped the application's end still waits for it.
    ~Requests() {
        if (thread.joinable())
            thread.join();
    }
};

Requests& requests() {
    static Requests instance;
    return instance;
}

void joinRequests() {
    Requests& r = requests();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.thread.joinable())
        r.thread.join();
}

void inhibitNow() {
    Requests& r = requests();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.thread.joinable())
        return;  // asked already
    try {
        r.thread = std::thread([] {
            nameCurrentThread("idle-inhibit");
            inhibitScreenSaver();
            inhibitSleep();
        });
    } catch (const std::system_error& e) {
        // Short of memory or threads: the program runs on, only the desktop
        // may blank the screen or sleep meanwhile.
        qWarning("tavrisk: cannot keep the display awake: %s", e.what());
        return;
    }
    qAddPostRoutine(joinRequests);
}

}  // namespace

void inhibitIdleAndSleep() {
    // D-Bus connections need the application object; before it exists the
    // requests wait for its construction.
    if (QCoreApplication::instance())
        inhibitNow();
    else
        qAddPreRoutine(inhibitNow);
}

}  // namespace tavrisk
