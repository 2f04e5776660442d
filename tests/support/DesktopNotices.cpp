/*
 * Starts helper processes on a test display and reads back what they report: a window manager
 * process that must announce it is ready, and a notification server that a service script starts
 * on a private bus. NotificationBus takes the bus address and a record file path from the script's
 * start output. notices() parses that record, while invokeAction and clipboardText call the
 * server's /control object on the same bus through dbus-send.
 */
#include "DesktopNotices.h"

#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <stdexcept>

namespace tavrisk::test {

IconifyingWindowManager::IconifyingWindowManager(const QString& display)
    : process_(std::make_unique<QProcess>()) {
    // The child inherits this process's environment with only DISPLAY replaced, so it connects to
    // the test display and not the caller's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(TAVRISK_ICONIFYING_WM, QStringList{});
    // Construction succeeds only if the process starts, writes something within ten seconds, and
    // that first output begins with "ready"; a slow or silent start throws.
    if (!process_->waitForStarted(10000) || !process_->waitForReadyRead(10000) ||
        !process_->readAllStandardOutput().startsWith("ready"))
        throw std::runtime_error("the stand-in window manager could not take the display");
}

IconifyingWindowManager::~IconifyingWindowManager() {
    // The process is killed rather than asked to stop, and the wait reaps it so it does not
    // outlive the object.
    process_->kill();
    process_->waitForFinished(5000);
}

QString windowManagerState(const QString& display, unsigned long window) {
    QByteArray out;
    runProgram("xprop", {"-display", display, "-id", QString::number(window), "WM_STATE"}, &out, nullptr, 10000);
    // Looks for xprop's "window state: X" line; when xprop fails, `out` stays empty and the result
    // is an empty string.
    const QRegularExpressionMatch m = QRegularExpression("window state: (\\w+)").match(QString::fromLatin1(out));
    return m.hasMatch() ? m.captured(1) : QString();
}

NotificationBus::NotificationBus(const QString& display)
    : script_("notification-bus.sh", "notification-bus") {
    // The script is given the server program and the display; both values are read from what its
    // start step reports.
    const auto values = script_.run("start", {TAVRISK_NOTIFICATION_SERVER, display});
    address_ = values.at("DBUS_SESSION_BUS_ADDRESS");
    record_ = values.at("RECORD");
}

QList<DesktopNotice> NotificationBus::notices() const {
    QList<DesktopNotice> all;
    // The record holds one JSON object per line. Blank lines, the empty piece after the last
    // newline and unparseable lines all give an empty object and are skipped.
    for (const QByteArray& line : readAll(record_).split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        DesktopNotice notice;
        notice.id = unsigned(o.value("id").toInt());
        notice.summary = o.value("summary").toString();
        notice.body = o.value("body").toString();
        // Actions stay one flat list in record order, alternating key and label.
        for (const QJsonValue& action : o.value("actions").toArray())
            notice.actions << action.toString();
        all << notice;
    }
    return all;
}

// Prints the reply as literal text so callers can use it directly; the output stays empty when
// dbus-send fails.
QByteArray NotificationBus::control(const QStringList& call) const {
    QByteArray out;
    runProgram("dbus-send", QStringList{"--bus=" + address_, "--print-reply=literal",
                                        "--dest=org.freedesktop.Notifications", "/control"} + call,
               &out, nullptr, 10000);
    return out;
}

// --print-reply makes dbus-send wait for the answer, so a zero exit means the server handled the
// call.
bool NotificationBus::invokeAction(unsigned id, const QString& key) const {
    return runProgram("dbus-send", {"--bus=" + address_, "--print-reply", "--dest=org.freedesktop.Notifications",
                                    "/control", "org.tavrisk.TestNotifications.InvokeAction",
                                    "uint32:" + QString::number(id), "string:" + key},
                      nullptr, nullptr, 10000) == 0;
}

void NotificationBus::stopServer() { script_.run("stop-server"); }

QString NotificationBus::clipboardText() const {
    // trimmed() removes the whitespace around the literal reply.
    return QString::fromUtf8(control({"org.tavrisk.TestNotifications.ClipboardText"})).trimmed();
}

}  // namespace tavrisk::test
