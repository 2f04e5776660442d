/*
 * Sends desktop notifications over the session bus and routes clicked actions back to per-notice
 * handlers. notify first makes sure the bus is reachable and its signals are subscribed. It then
 * either sends at once or, until the server's capabilities are known, queues the notice and asks
 * for them once. The reply to each sent notice carries the server's id, and the notice's handler
 * is kept under that id until the server reports it closed. Failures, from a missing bus to an
 * error reply, are reported through failed.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tavrisk {
namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
const char* const kApplication = "Tavrisk";
// A server that does not answer within this is taken as absent.
constexpr int kReplyTimeoutMs = 5000;

QString errorText(const QDBusError& error) { return error.name() + QStringLiteral(": ") + error.message(); }

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::connectToBus() {
    // Without an address libdbus would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Subscribed once per object, on the first call that finds a connected bus.
    if (!listening_) {
        // From whichever process owns the name now or later.
        bus.connect(QString(), kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, "NotificationClosed", this, SLOT(onClosed(uint, uint)));
        listening_ = true;
    }
    return true;
}

void DesktopNotifications::notify(const QString& summary, const QString& body, int timeoutMs,
                                  const QVector<Action>& actions, ActionHandler onAction) {
    if (!connectToBus()) {
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    Notice notice{summary, body, timeoutMs, actions, std::move(onAction)};
    // While the question is still out (Asking), the notice only joins the queue.
    if (capabilities_ == Capabilities::Known) {
        send(notice);
        return;
    }
    waiting_.push_back(std::move(notice));
    if (capabilities_ == Capabilities::Unknown)
        askCapabilities();
}

// Whether the body is read as markup decides how a path must be written; the
// server is asked once, and what waits meanwhile goes out with its answer.
void DesktopNotifications::askCapabilities() {
    capabilities_ = Capabilities::Asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        // The queue is emptied before anything else; on an error reply the queued notices are
        // dropped, not sent.
        const QVector<Notice> waiting = std::exchange(waiting_, {});
        if (reply.isError()) {
            // Asked again with the next notice: a server may start later.
            capabilities_ = Capabilities::Unknown;
            emit failed(errorText(reply.error()));
            return;
        }
        capabilities_ = Capabilities::Known;
        bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        for (const Notice& notice : waiting)
            send(notice);
    });
}

void DesktopNotifications::send(const Notice& notice) {
    QStringList flatActions;
    for (const Action& action : notice.actions)
        flatActions << action.first << action.second;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // Notify's arguments in order: application name, id to replace (0 for a new notice), icon,
    // summary, body, actions as alternating key and label, hints and timeout.
    call << QString::fromLatin1(kApplication) << uint(0) << QString() << notice.summary
         << (bodyMarkup_ ? notice.body.toHtmlEscaped() : notice.body) << flatActions << QVariantMap()
         << notice.timeoutMs;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onAction = notice.onAction](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isError())
                    emit failed(errorText(reply.error()));
                else if (onAction)
                    handlers_[reply.value()] = onAction;
            });
}

// key is the first member of the chosen Action pair; ids with no handler are ignored.
void DesktopNotifications::onActionInvoked(uint id, const QString& key) {
    const auto found = handlers_.find(id);
    if (found != handlers_.end())
        found->second(key);
}

// The close reason is ignored; erasing an id that has no handler does nothing.
void DesktopNotifications::onClosed(uint id, uint) { handlers_.erase(id); }

}  // namespace tavrisk
