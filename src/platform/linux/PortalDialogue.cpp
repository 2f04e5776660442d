/*
 * Talks to the desktop's screen-cast portal over the session D-Bus to obtain monitor streams.
 * requestMonitors runs the portal sequence CreateSession, SelectSources, Start and
 * OpenPipeWireRemote. Each of the first three returns a request object whose Response signal
 * carries the real answer, and ask() waits for that signal in a nested event loop. queryInfo first
 * reads the portal's version and its offered source types and cursor modes, which shape the
 * selection. Any failure after the session exists closes it; on success the session stays open for
 * the caller, together with a duplicated PipeWire descriptor.
 */
#include "platform/linux/PortalDialogue.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <fcntl.h>

namespace tavrisk::portal {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Bit values of the ScreenCast interface, tested against the masks read from the portal or sent in
// the selection.
constexpr unsigned kMonitorSource = 1;
constexpr unsigned kCursorEmbedded = 2;
constexpr unsigned kPersistUntilRevoked = 2;
constexpr unsigned kCancelled = 1;  // a request's response when the user said no
// Quick answers come from the portal itself; Start waits for a person.
constexpr int kQuickAnswerMs = 20000;
constexpr int kPersonAnswerMs = 300000;

// Collects the one Response of a request object.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // Starts nonzero, so a request that never answers can never read as success.
    bool answered = false;
    unsigned response = 2;
    QVariantMap results;
    // ask() runs this loop until onResponse or the timer quits it.
    QEventLoop loop;

public slots:
    // Its signature must match the SLOT strings in ask() for the connection to take.
    void onResponse(uint code, const QVariantMap& values) {
        answered = true;
        response = code;
        results = values;
        loop.quit();
    }
};

// Tokens must not repeat on one connection; the atomic counter keeps them distinct within the
// process, giving for example tavrisk_request_0, then tavrisk_request_1.
QString uniqueToken(const char* kind) {
    static QAtomicInt counter;
    return QStringLiteral("tavrisk_%1_%2").arg(QLatin1String(kind)).arg(counter.fetchAndAddOrdered(1));
}

// The request object's path is known before the call, so the answer cannot
// come before anybody listens for it.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // Drops the unique name's leading colon and turns dots into underscores. For example, :1.42
    // with token tavrisk_request_3 gives .../request/1_42/tavrisk_request_3.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

struct Answer {
    bool answered = false;
    unsigned response = 2;
    QVariantMap results;
    QString error;
};

// Calls one portal method with handle_token added to its options, then waits for the request's
// Response, the timeout or a failed call. options is taken by value, so the token never reaches
// the caller's map.
Answer ask(const QString& method, QVariantList arguments, QVariantMap options, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Answer answer;
    if (!bus.isConnected()) {
        answer.error = QStringLiteral("no session bus");
        return answer;
    }
    const QString token = uniqueToken("request");
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    ResponseWaiter waiter;
    QString path = requestPath(bus, token);
    // Subscribing before the call means a Response sent right after the reply is already routed to
    // waiter.
    bus.connect(kService, path, kRequest, QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    call.setArguments(arguments);
    // The blocking call returns only the request handle; the answer itself comes as a signal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kQuickAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &waiter,
                       SLOT(onResponse(uint, QVariantMap)));
        answer.error = method + QStringLiteral(": ") + reply.errorMessage();
        return answer;
    }
    // Portals older than the handle_token convention name another object.
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    if (!handle.isEmpty() && handle != path) {
        bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &waiter,
                       SLOT(onResponse(uint, QVariantMap)));
        path = handle;
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &waiter,
                    SLOT(onResponse(uint, QVariantMap)));
    }
    // The wait is skipped when onResponse has already run.
    if (!waiter.answered) {
        // The loop is the timer's context object, so the pending quit is dropped once the waiter
        // is destroyed.
        QTimer::singleShot(timeoutMs, &waiter.loop, &QEventLoop::quit);
        // The question is the portal's window; clicks on ours wait until it
        // is answered, so a start in progress is never entered twice.
        waiter.loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Disconnected on every path because waiter is a local that dies when ask returns.
    bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    answer.answered = waiter.answered;
    answer.response = waiter.response;
    answer.results = waiter.results;
    if (!answer.answered)
        answer.error = method + QStringLiteral(": no answer");
    return answer;
}

// Reads a D-Bus (ii) structure; any other value yields (0, 0).
QPoint pairOf(const QVariant& value) {
    int first = 0, second = 0;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> first >> second;
        argument.endStructure();
    }
    return {first, second};
}

// Decodes the streams result, an array of (node id, property map) entries. A stream without
// position or size gets a zero origin or an empty size.
QList<GrantedStream> streamsOf(const QVariant& value) {
    QList<GrantedStream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        GrantedStream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        const QPoint position = pairOf(properties.value(QStringLiteral("position")));
        const QPoint size = pairOf(properties.value(QStringLiteral("size")));
        stream.geometry = QRect(position, QSize(size.x(), size.y()));
        streams.append(stream);
    }
    argument.endArray();
    return streams;
}

// Reads one ScreenCast property through Properties.Get. Any failure returns 0, which leaves
// queryInfo reporting the portal unreachable, or nothing offered for the masks.
unsigned propertyOf(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({kScreenCast, name});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kQuickAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt();
}

// An answer with a nonzero code becomes Refused, with the code in the detail. Anything else keeps
// the Grant's default outcome and carries the call's error text.
Grant refusedOrFailed(const Answer& answer, const char* step) {
    Grant grant;
    if (answer.answered && answer.response != 0) {
        grant.outcome = Grant::Outcome::Refused;
        grant.detail = QStringLiteral("%1 answered %2").arg(QLatin1String(step)).arg(answer.response);
    } else {
        grant.detail = answer.error;
    }
    return grant;
}

}  // namespace

Info queryInfo() {
    Info info;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The service need not be running yet: being listed as activatable is enough, since the bus
    // can start it on the first call.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService).value()) {
        // Activatable but not running yet counts as reachable too.
        if (!bus.isConnected())
            return info;
        const QStringList activatable =
            QDBusReply<QStringList>(bus.interface()->call(QStringLiteral("ListActivatableNames"))).value();
        if (!activatable.contains(kService))
            return info;
    }
    info.version = propertyOf(QStringLiteral("version"));
    // reachable rests on the version read, so a service that does not answer Get stays
    // unreachable.
    info.reachable = info.version > 0;
    info.sourceTypes = propertyOf(QStringLiteral("AvailableSourceTypes"));
    info.cursorModes = propertyOf(QStringLiteral("AvailableCursorModes"));
    return info;
}

Grant requestMonitors(const QString& restoreToken) {
    const Info info = queryInfo();
    if (!info.reachable) {
        Grant grant;
        grant.detail = QStringLiteral("the screen-cast portal is not available");
        return grant;
    }
    // session_handle_token names the session object just as handle_token names the request.
    const Answer created = ask(QStringLiteral("CreateSession"), {},
                               {{QStringLiteral("session_handle_token"), uniqueToken("session")}}, kQuickAnswerMs);
    if (!created.answered || created.response != 0)
        return refusedOrFailed(created, "CreateSession");
    Grant grant;
    grant.sessionHandle = created.results.value(QStringLiteral("session_handle")).toString();
    const QDBusObjectPath session(grant.sessionHandle);

    // multiple lets one dialogue grant several monitors.
    QVariantMap selection{{QStringLiteral("types"), kMonitorSource}, {QStringLiteral("multiple"), true}};
    // The embedded cursor is requested only when the portal lists that mode.
    if (info.cursorModes & kCursorEmbedded)
        selection.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    // persist_mode and restore_token are sent only to version 4 and later; a saved token may let
    // the portal restore the earlier choice.
    if (info.version >= 4) {
        selection.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!restoreToken.isEmpty())
            selection.insert(QStringLiteral("restore_token"), restoreToken);
    }
    const Answer selected = ask(QStringLiteral("SelectSources"), {QVariant::fromValue(session)}, selection,
                                kQuickAnswerMs);
    if (!selected.answered || selected.response != 0) {
        closeSession(grant.sessionHandle);
        Grant failed = refusedOrFailed(selected, "SelectSources");
        // Set when a restore token was sent and the response is not the user's cancel.
        failed.tokenRefused = selection.contains(QStringLiteral("restore_token")) && selected.response != kCancelled;
        return failed;
    }
    // The empty string is the parent-window argument; Start gets the long timeout because a person
    // must answer.
    const Answer started = ask(QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {},
                               kPersonAnswerMs);
    if (!started.answered || started.response != 0) {
        closeSession(grant.sessionHandle);
        Grant failed = refusedOrFailed(started, "Start");
        // Not the user's no, and not a question left unanswered.
        failed.tokenRefused = selection.contains(QStringLiteral("restore_token")) && started.answered &&
                              started.response != kCancelled;
        return failed;
    }
    grant.streams = streamsOf(started.results.value(QStringLiteral("streams")));
    // Empty when the portal returns no token.
    grant.restoreToken = started.results.value(QStringLiteral("restore_token")).toString();
    // A Start that succeeds but lists no stream is treated as a refusal, and the session is
    // closed.
    if (grant.streams.isEmpty()) {
        closeSession(grant.sessionHandle);
        grant.outcome = Grant::Outcome::Refused;
        grant.detail = QStringLiteral("Start granted no monitor");
        return grant;
    }

    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(session), QVariantMap()});
    const QDBusMessage remote = QDBusConnection::sessionBus().call(open, QDBus::Block, kQuickAnswerMs);
    const QDBusUnixFileDescriptor fd = remote.arguments().isEmpty()
                                           ? QDBusUnixFileDescriptor()
                                           : qvariant_cast<QDBusUnixFileDescriptor>(remote.arguments().first());
    // An error reply carries no descriptor either, so both conditions are checked together.
    if (remote.type() != QDBusMessage::ReplyMessage || !fd.isValid()) {
        closeSession(grant.sessionHandle);
        grant.detail = QStringLiteral("OpenPipeWireRemote: ") + remote.errorMessage();
        return grant;
    }
    // The message's descriptor closes with it; the stream needs its own.
    grant.pipewireFd = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (grant.pipewireFd < 0) {
        closeSession(grant.sessionHandle);
        grant.detail = QStringLiteral("OpenPipeWireRemote: descriptor not usable");
        return grant;
    }
    grant.outcome = Grant::Outcome::Granted;
    return grant;
}

// send() does not wait for a reply, so closing neither blocks nor reports failure; an empty handle
// means there is no session to close.
void closeSession(const QString& sessionHandle) {
    if (sessionHandle.isEmpty())
        return;
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        kService, sessionHandle, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

}  // namespace tavrisk::portal

#include "PortalDialogue.moc"
