// What a desktop without a notification area offers a program: a window
// manager that can minimise its windows, and a notification server on a
// private session bus.  Both are stand-ins that tell the test what they did.
#pragma once

#include "TestServices.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrisk::test {

// tests/support/iconifying_wm on `display`.
class IconifyingWindowManager {
public:
    explicit IconifyingWindowManager(const QString& display);  // throws when it cannot take the display
    ~IconifyingWindowManager();
    IconifyingWindowManager(const IconifyingWindowManager&) = delete;
    IconifyingWindowManager& operator=(const IconifyingWindowManager&) = delete;

private:
    std::unique_ptr<QProcess> process_;
};

// The window's WM_STATE as the window manager set it: "Normal", "Iconic",
// "Withdrawn", or empty when it has none.
QString windowManagerState(const QString& display, unsigned long window);

struct DesktopNotice {
    unsigned id = 0;
    QString summary;
    QString body;
    QStringList actions;  // key, label, key, label, ...
};

class NotificationBus {
public:
    // The server reads the clipboard of `display`.
    explicit NotificationBus(const QString& display);
    // The bus a program is to use (DBUS_SESSION_BUS_ADDRESS).
    QString address() const { return address_; }
    // Every Notify call so far, oldest first.
    QList<DesktopNotice> notices() const;
    // As if the user clicked the action `key` of notice `id`.
    bool invokeAction(unsigned id, const QString& key) const;
    // What the display's clipboard holds now.
    QString clipboardText() const;
    // Ends the server; the bus goes on without anybody owning its name.
    void stopServer();

private:
    QByteArray control(const QStringList& call) const;

    ServiceScript script_;
    QString address_;
    QString record_;
};

}  // namespace tavrisk::test
