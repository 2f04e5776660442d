/*
 * Takes a picture of a desktop rectangle given in device pixels, or returns a null image on
 * failure. With the screen-cast portal, the cast's first picture is cut and scaled to the area. On
 * X11 the root window is read directly, and parts of the area off the screen stay black. Otherwise
 * the primary screen is grabbed in logical coordinates and scaled back to the area's size.
 */
#include "platform/DesktopPicture.h"

#include "platform/ScreenCast.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

// After the toolkit's headers: Xlib's macros clash with their names.
#include "platform/linux/XDisplayConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xutil.h>

#include <cstring>
#include <memory>

namespace tavrisk {
namespace {

// A still screen sends no picture at all; longer than the cast's first
// picture takes when anything moves.
constexpr std::chrono::milliseconds kPictureWait{1500};

bool imageFormatOf(CastPixelLayout layout, QImage::Format* format) {
    switch (layout) {
    case CastPixelLayout::BGRx: *format = QImage::Format_RGB32; return true;
    case CastPixelLayout::BGRA: *format = QImage::Format_ARGB32; return true;
    case CastPixelLayout::RGBx: *format = QImage::Format_RGBX8888; return true;
    case CastPixelLayout::RGBA: *format = QImage::Format_RGBA8888; return true;
    default: return false;
    }
}

QImage castPicture(const QRect& area) {
    ScreenCast::Opening opening = ScreenCast::open(area.center());
    if (!opening.cast)
        return {};
    CastPicture picture;
    QImage::Format format;
    if (opening.cast->nextPicture(kPictureWait, &picture) != ScreenCast::Wait::Picture
        || !imageFormatOf(picture.layout, &format))
        return {};
    // The pixels stay the cast's: the copy below is the image's own.
    const QImage whole(picture.pixels.get(), picture.width, picture.height, picture.stride, format);
    const QRect monitor = opening.cast->monitor();
    // A monitor of zero size falls back to a scale of 1.
    const double scaleX = monitor.width() > 0 ? double(picture.width) / monitor.width() : 1.0;
    const double scaleY = monitor.height() > 0 ? double(picture.height) / monitor.height() : 1.0;
    // Maps desktop coordinates to stream pixels: a 1920x1080 monitor at (1920,0) sent as 3840x2160
    // gives a scale of 2, and area (2020,100,400,300) becomes (200,200,800,600), which is then
    // scaled back down to 400x300.
    const QRect inStream(int((area.x() - monitor.x()) * scaleX), int((area.y() - monitor.y()) * scaleY),
                         int(area.width() * scaleX), int(area.height() * scaleY));
    QImage part = whole.copy(inStream).convertToFormat(QImage::Format_RGB32);
    if (part.size() != area.size())
        part = part.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return part;
}

struct ImageFree {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The root window's own pixels: the toolkit's grab takes logical
// coordinates, which cannot name every device pixel once it scales.
QImage rootPicture(const QRect& area) {
    const DisplayPtr display = openDisplayConnection(QByteArray());
    if (!display)
        return {};
    Display* dpy = display.get();
    // Clipped to the screen: for area (-100,0,400,300) only (0,0,300,300) is read and at becomes
    // (100,0), so the left 100 columns stay black.
    const QRect onScreen =
        area.intersected(QRect(0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))));
    if (onScreen.isEmpty())
        return {};
    std::unique_ptr<XImage, ImageFree> image;
    {
        XErrorTrap trap(dpy);
        image.reset(XGetImage(dpy, DefaultRootWindow(dpy), onScreen.x(), onScreen.y(), unsigned(onScreen.width()),
                              unsigned(onScreen.height()), AllPlanes, ZPixmap));
        if (trap.takeError() != Success)
            return {};
    }
    // Only 32-bit pixels with red at 0xff0000 and blue at 0xff are copied byte for byte into
    // RGB32; anything else gives a null image, and grabDesktop then falls back to the toolkit's
    // grab.
    if (!image || image->bits_per_pixel != 32 || image->red_mask != 0xff0000 || image->blue_mask != 0xff)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QPoint at = onScreen.topLeft() - area.topLeft();
    // Copied row by row because the server's bytes_per_line may exceed width times four.
    for (int y = 0; y < image->height; ++y)
        memcpy(picture.scanLine(at.y() + y) + at.x() * 4, image->data + y * image->bytes_per_line,
               size_t(image->width) * 4);
    return picture;
}

}  // namespace

QImage grabDesktop(const QRect& area) {
    // A failed cast returns its null image without trying the other paths.
    if (screenBackend() == ScreenBackend::ScreenCastPortal)
        return castPicture(area);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (const QImage picture = rootPicture(area); !picture.isNull())
            return picture;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const double ratio = primary->devicePixelRatio();
    // The toolkit grabs in logical pixels: at a ratio of 1.5, a 301-pixel-wide area asks for
    // int(200.67) = 200, so the result may differ in size and is stretched to fit.
    const QImage picture = primary->grabWindow(0, int(area.x() / ratio), int(area.y() / ratio),
                                               int(area.width() / ratio), int(area.height() / ratio))
                               .toImage();
    return picture.size() == area.size() ? picture : picture.scaled(area.size());
}

}  // namespace tavrisk
