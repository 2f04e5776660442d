#include "platform/DesktopPicture.h"

#include "platform/ScreenCast.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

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
    const double scaleX = monitor.width() > 0 ? double(picture.width) / monitor.width() : 1.0;
    const double scaleY = monitor.height() > 0 ? double(picture.height) / monitor.height() : 1.0;
    const QRect inStream(int((area.x() - monitor.x()) * scaleX), int((area.y() - monitor.y()) * scaleY),
                         int(area.width() * scaleX), int(area.height() * scaleY));
    QImage part = whole.copy(inStream).convertToFormat(QImage::Format_RGB32);
    if (part.size() != area.size())
        part = part.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return part;
}

}  // namespace

QImage grabDesktop(const QRect& area) {
    if (screenBackend() == ScreenBackend::ScreenCastPortal)
        return castPicture(area);
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    return primary->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

}  // namespace tavrisk
