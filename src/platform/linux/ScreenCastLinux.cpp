/*
 * Opens a screen cast through the desktop portal and a PipeWire stream, and keeps the portal's
 * restore token process-wide in a mutex-guarded store whose listener hears every change.
 * screenBackend chooses the portal when WAYLAND_DISPLAY is set or the session type is wayland.
 * open asks the portal with the stored token and retries once without it if the portal refused the
 * token. It then stores any new token, picks the granted monitor holding the given point, connects
 * to its node and waits for the format. The resulting ScreenCast forwards size, layout and
 * pictures to its stream.
 */
#include "platform/ScreenCast.h"

#include "platform/linux/PipeWireStream.h"
#include "platform/linux/PortalDialogue.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QtGlobal>

namespace tavrisk {
namespace {

// How long open waits for the stream to agree on a picture format before giving up.
constexpr std::chrono::milliseconds kFormatWait{10000};

struct TokenStore {
    QMutex mutex;
    QString token;
    std::function<void(const QString&)> listener;
};

TokenStore& tokenStore() {
    static TokenStore store;
    return store;
}

// The monitor that holds the point, else the one nearest to the desktop's
// origin (the primary screen's place).
int monitorFor(const QList<portal::GrantedStream>& streams, const QPoint& point) {
    // When several granted rectangles hold the point, as when all sit at the origin, the first one
    // is picked.
    for (int i = 0; i < streams.size(); ++i)
        if (streams[i].geometry.contains(point))
            return i;
    // The distance is x plus y of the top-left corner; on a tie the earlier stream is kept.
    int best = 0;
    for (int i = 1; i < streams.size(); ++i)
        if (streams[i].geometry.topLeft().manhattanLength() < streams[best].geometry.topLeft().manhattanLength())
            best = i;
    return best;
}

// Some portal backends place every monitor at the desktop's origin.  A
// point the granted monitor does not hold is then on the screen the user
// meant, as the toolkit places it; that screen's place stands for the
// monitor's.
QRect placeOf(const QRect& granted, const QPoint& point) {
    // Without a GUI application there is no screen list, so the granted rectangle stands.
    if (granted.contains(point) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return granted;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return QRect(screen->geometry().topLeft(), granted.size());
    return granted;
}

}  // namespace

// Decided once per process, on the first call.
ScreenBackend screenBackend() {
    static const ScreenBackend backend =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland"
            ? ScreenBackend::ScreenCastPortal
            : ScreenBackend::X11;
    return backend;
}

void setScreenCastRestoreToken(const QString& token) {
    std::function<void(const QString&)> listener;
    {
        QMutexLocker lock(&tokenStore().mutex);
        // An unchanged token is neither stored nor reported.
        if (tokenStore().token == token)
            return;
        tokenStore().token = token;
        listener = tokenStore().listener;
    }
    // The listener is called outside the lock, so it may read or set the token itself without
    // deadlock.
    if (listener)
        listener(token);
}

QString screenCastRestoreToken() {
    QMutexLocker lock(&tokenStore().mutex);
    return tokenStore().token;
}

void setScreenCastTokenListener(std::function<void(const QString&)> listener) {
    QMutexLocker lock(&tokenStore().mutex);
    tokenStore().listener = std::move(listener);
}

ScreenCastPortalInfo screenCastPortalInfo() {
    const portal::Info info = portal::queryInfo();
    return {info.reachable, info.version, info.sourceTypes, info.cursorModes};
}

struct ScreenCast::Impl {
    QString sessionHandle;
    QList<QRect> monitors;
    QRect monitor;
    std::unique_ptr<PipeWireStream> stream;

    // The stream goes first, before the session it belongs to is closed.
    ~Impl() {
        stream.reset();
        portal::closeSession(sessionHandle);
    }
};

ScreenCast::ScreenCast(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ScreenCast::~ScreenCast() = default;

ScreenCast::Opening ScreenCast::open(const QPoint& point) {
    Opening opening;
    const QString stored = screenCastRestoreToken();
    portal::Grant grant = portal::requestMonitors(stored);
    // Only a stored, non-empty token is retried without; a refusal for any other reason is final.
    if (!stored.isEmpty() && grant.tokenRefused) {
        // Kept, it would fail every later run the same way: ask once more
        // without it, which lets the user choose and hands out a new one.
        opening.tokenDropped = grant.detail;
        setScreenCastRestoreToken(QString());
        grant = portal::requestMonitors(QString());
    }
    // A spent token is no use even when this session fails later.
    if (grant.outcome == portal::Grant::Outcome::Granted)
        setScreenCastRestoreToken(grant.restoreToken);
    // By here a granted outcome has replaced the stored token, even with an empty one, which
    // clears it. Refused maps to Failure::Refused, and any other failure maps to Unavailable.
    if (grant.outcome != portal::Grant::Outcome::Granted) {
        opening.failure = grant.outcome == portal::Grant::Outcome::Refused ? Failure::Refused : Failure::Unavailable;
        opening.detail = grant.detail;
        return opening;
    }
    auto impl = std::make_unique<Impl>();
    impl->sessionHandle = grant.sessionHandle;
    for (const portal::GrantedStream& stream : grant.streams)
        impl->monitors.append(stream.geometry);
    const portal::GrantedStream& chosen = grant.streams[monitorFor(grant.streams, point)];
    impl->monitor = placeOf(chosen.geometry, point);
    QString error;
    impl->stream = PipeWireStream::connect(grant.pipewireFd, chosen.node, &error);
    // Returning here drops impl, whose destructor closes the granted session.
    if (!impl->stream || !impl->stream->waitForFormat(kFormatWait)) {
        opening.detail = impl->stream ? QStringLiteral("the cast's picture format was not agreed") : error;
        return opening;
    }
    // A granted rectangle without a valid size keeps its place and takes the negotiated stream's
    // width and height.
    if (!impl->monitor.isValid())
        impl->monitor = QRect(impl->monitor.topLeft(), QSize(impl->stream->width(), impl->stream->height()));
    opening.cast.reset(new ScreenCast(std::move(impl)));
    opening.failure = Failure::None;
    return opening;
}

QList<QRect> ScreenCast::monitors() const { return impl_->monitors; }
QRect ScreenCast::monitor() const { return impl_->monitor; }
int ScreenCast::width() const { return impl_->stream->width(); }
int ScreenCast::height() const { return impl_->stream->height(); }
CastPixelLayout ScreenCast::layout() const { return impl_->stream->layout(); }

ScreenCast::Wait ScreenCast::nextPicture(std::chrono::milliseconds timeout, CastPicture* picture) {
    return impl_->stream->nextPicture(timeout, picture);
}

}  // namespace tavrisk
