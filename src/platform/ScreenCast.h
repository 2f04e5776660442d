// The screen of a Wayland session: the desktop portal's screen cast, whose
// pictures arrive as PipeWire streams, one per monitor the user granted.
// X11 sessions keep the X display's own screen input.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavrisk {

enum class ScreenBackend { X11, ScreenCastPortal };

// Decided once from the environment: WAYLAND_DISPLAY set or
// XDG_SESSION_TYPE=wayland means the portal.
ScreenBackend screenBackend();

// The restore token that lets a later session skip the user's question.  The
// portal hands out a new one with each session and the old one is spent, so
// every change goes to the listener at once (it keeps the token in the
// settings).
void setScreenCastRestoreToken(const QString& token);
QString screenCastRestoreToken();
void setScreenCastTokenListener(std::function<void(const QString&)> listener);

// Packed 32-bit pixels, named by their bytes in memory.
enum class CastPixelLayout { BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR };

struct CastPicture {
    std::shared_ptr<const std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
    CastPixelLayout layout = CastPixelLayout::BGRx;
};

// What the portal says about itself, for the run log.
struct ScreenCastPortalInfo {
    bool reachable = false;
    unsigned version = 0;
    unsigned sourceTypes = 0;  // bit 1 monitor, 2 window, 4 virtual
    unsigned cursorModes = 0;  // bit 1 hidden, 2 embedded, 4 metadata
};
ScreenCastPortalInfo screenCastPortalInfo();

// One portal session and the PipeWire stream of one of its monitors.
class ScreenCast {
public:
    enum class Failure { None, Refused, Unavailable };
    struct Opening {
        std::unique_ptr<ScreenCast> cast;
        Failure failure = Failure::Unavailable;
        QString detail;  // for the run log
        // Why the stored restore token was dropped (the portal would not take
        // it and was asked again without one); empty when it was not.
        QString tokenDropped;
    };
    // Asks the portal for the monitors (the user is asked unless the restore
    // token still holds), then connects to the stream of the monitor that
    // holds `point`, or the first one.  Blocks until the portal has answered
    // and the stream's picture format is agreed; runs a local event loop for
    // the portal's answers, so it works on any thread.
    static Opening open(const QPoint& point);
    ~ScreenCast();
    ScreenCast(const ScreenCast&) = delete;
    ScreenCast& operator=(const ScreenCast&) = delete;

    // Every granted monitor's place and size on the desktop.
    QList<QRect> monitors() const;
    // The connected monitor's place and size on the desktop.
    QRect monitor() const;
    // The agreed picture size and layout.
    int width() const;
    int height() const;
    CastPixelLayout layout() const;

    enum class Wait { Picture, Nothing, Lost };
    // The newest picture that came after the last one taken, waiting at most
    // `timeout` for it.  Lost once the stream has ended (the portal or the
    // compositor gone).
    Wait nextPicture(std::chrono::milliseconds timeout, CastPicture* picture);

    struct Impl;

private:
    explicit ScreenCast(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrisk
