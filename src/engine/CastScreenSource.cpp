/*
 * Reads the screen through a screen-cast stream. open asks ScreenCast for a cast, works out which
 * part of the stream matches the requested region, and derives the wait per frame. Each read waits
 * up to one frame interval and wraps the cast's pixels in the given AVFrame without copying them,
 * pointing the frame at the region's top-left corner. A still screen gets one blank picture after
 * a grace period, a lost stream yields EAGAIN, and a refusal is remembered process-wide for two
 * seconds so that opens right after it fail at once.
 */
#include "engine/CastScreenSource.h"

#include "base/RunLog.h"
#include "platform/ScreenCast.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>

namespace tavrisk {
namespace {

// A still screen sends nothing, not even a first picture; after this long a
// blank one stands in, so the file has frames from the start.
constexpr std::chrono::milliseconds kFirstPictureGrace{1000};
// How long a refusal keeps later opens from asking again.
constexpr std::chrono::seconds kRefusalMemory{2};

// Steady-clock milliseconds of the last refusal; -1 means none yet.
std::atomic<std::int64_t> refusedAtMs{-1};

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each layout maps to the packed 4-byte FFmpeg format with the same byte order; any other value
// falls back to BGR0.
AVPixelFormat pixelFormatOf(CastPixelLayout layout) {
    switch (layout) {
    case CastPixelLayout::BGRx: return AV_PIX_FMT_BGR0;
    case CastPixelLayout::BGRA: return AV_PIX_FMT_BGRA;
    case CastPixelLayout::RGBx: return AV_PIX_FMT_RGB0;
    case CastPixelLayout::RGBA: return AV_PIX_FMT_RGBA;
    case CastPixelLayout::xRGB: return AV_PIX_FMT_0RGB;
    case CastPixelLayout::ARGB: return AV_PIX_FMT_ARGB;
    case CastPixelLayout::xBGR: return AV_PIX_FMT_0BGR;
    case CastPixelLayout::ABGR: return AV_PIX_FMT_ABGR;
    }
    return AV_PIX_FMT_BGR0;
}

// The frame's buffer keeps the cast's picture alive until the frame goes.
void releasePixels(void* opaque, std::uint8_t*) {
    // Deletes the heap-held shared_ptr that deliver made, dropping this frame's reference to the
    // cast's pixels.
    delete static_cast<std::shared_ptr<const std::uint8_t>*>(opaque);
}

}  // namespace

CaptureRegion castRegion(const CaptureRegion& region, const QRect& monitor, int streamWidth, int streamHeight) {
    // An empty region means the whole stream, rounded down to even sizes (961 becomes 960).
    if (region.width <= 0 || region.height <= 0)
        return clampRegion({streamWidth & ~1, streamHeight & ~1, 0, 0}, streamWidth & ~1, streamHeight & ~1);
    const double scaleX = monitor.width() > 0 ? double(streamWidth) / monitor.width() : 1.0;
    const double scaleY = monitor.height() > 0 ? double(streamHeight) / monitor.height() : 1.0;
    // Region coordinates move from desktop space into the monitor's stream pixels. Example: a
    // monitor 1920×1080 at (1920,0) with a 960×540 stream scales by 0.5, so an 800×600 region at
    // (2120,100) becomes 400×300 at (100,50).
    const CaptureRegion local{int(region.width * scaleX), int(region.height * scaleY),
                              int((region.x - monitor.x()) * scaleX), int((region.y - monitor.y()) * scaleY)};
    return clampRegion(local, streamWidth & ~1, streamHeight & ~1);
}

void logScreenInputChoice() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (screenBackend() == ScreenBackend::X11) {
            logLine(kInfo, "screen input: X11 display");
            return;
        }
        const ScreenCastPortalInfo info = screenCastPortalInfo();
        if (!info.reachable) {
            logLine(kInfo, "screen input: ScreenCast portal, not reachable");
            return;
        }
        logLine(kInfo, "screen input: ScreenCast portal version ", int(info.version), ", source types ",
                int(info.sourceTypes), ", cursor modes ", int(info.cursorModes));
    });
}

bool CastScreenSource::refusedJustNow() {
    const std::int64_t at = refusedAtMs.load();
    // Example: a refusal at 5000 ms and an open at 6500 ms are 1500 ms apart, under 2000, so the
    // open fails without asking the portal.
    return at >= 0 && steadyMs() - at < std::chrono::milliseconds(kRefusalMemory).count();
}

namespace {

// Said once per cast, in the run log and to whoever started the program.
void warnOfZeroPictures() {
    logLine(kWarning, "screen cast: every picture so far is all zero (black); the compositor may be unable to "
                      "copy the screen, for example without a GPU");
    std::cerr << "tavrisk: " << "警告: 屏幕共享送来的画面全是零(全黑)，录下的视频将是黑的。"
              << "合成器在没有显卡加速时常会这样；请检查显卡驱动，或改用 X11 会话录制。"
              << "如果屏幕本来就是全黑的，可以忽略此提示。" << std::endl;
}

}  // namespace

std::unique_ptr<CastScreenSource> CastScreenSource::open(const CaptureRegion& region, int frameRate) {
    logScreenInputChoice();
    if (refusedJustNow()) {
        logLine(kErr, "couldn't open input video stream", ": screen cast refused");
        return nullptr;
    }
    // ScreenCast::open gets the region's centre point rather than the region itself.
    const QPoint centre(region.x + region.width / 2, region.y + region.height / 2);
    ScreenCast::Opening opening = ScreenCast::open(centre);
    if (!opening.tokenDropped.isEmpty())
        logLine(kNotice, "screen cast: the portal refused the stored restore token (", opening.tokenDropped,
                "); dropped it and asked again without one");
    if (!opening.cast) {
        // Only a refusal is stamped; an unavailable portal leaves later opens free to try again at
        // once.
        if (opening.failure == ScreenCast::Failure::Refused)
            refusedAtMs = steadyMs();
        logLine(kErr, "couldn't open input video stream", ": screen cast ",
                opening.failure == ScreenCast::Failure::Refused ? "refused" : "unavailable", " (", opening.detail,
                ")");
        return nullptr;
    }
    std::unique_ptr<CastScreenSource> source(new CastScreenSource);
    source->cast_ = std::move(opening.cast);
    source->streamWidth_ = source->cast_->width();
    source->streamHeight_ = source->cast_->height();
    source->pixelFormat_ = pixelFormatOf(source->cast_->layout());
    source->cut_ = castRegion(region, source->cast_->monitor(), source->streamWidth_, source->streamHeight_);
    // Example: 30 fps waits up to 33 ms per picture; a frame rate of 0 or below is treated as 1,
    // giving 1000 ms.
    source->frameInterval_ = std::chrono::milliseconds(1000 / std::max(1, frameRate));
    source->openedAt_ = std::chrono::steady_clock::now();
    const QRect monitor = source->cast_->monitor();
    logLine(kInfo, "screen cast: ", source->cast_->monitors().size(), " monitor(s), this one ", monitor.width(),
            "x", monitor.height(), " at ", monitor.x(), ",", monitor.y(), ", stream ", source->streamWidth_, "x",
            source->streamHeight_);
    return source;
}

CastScreenSource::~CastScreenSource() = default;

QByteArray CastScreenSource::kind() const { return "pipewire"; }

ScreenPictureFormat CastScreenSource::format() const {
    ScreenPictureFormat f;
    f.width = cut_.width;
    f.height = cut_.height;
    f.pixelFormat = pixelFormat_;
    return f;
}

int CastScreenSource::deliver(AVFrame* picture, std::shared_ptr<const std::uint8_t> pixels, int width, int height,
                              int stride, AVPixelFormat pixelFormat) {
    // The heap copy of the shared pointer rides along as the buffer's opaque value. releasePixels
    // frees it when the last reference to the buffer goes, or it is deleted right here when the
    // buffer cannot be made.
    auto* keeper = new std::shared_ptr<const std::uint8_t>(std::move(pixels));
    const std::uint8_t* base = keeper->get();
    picture->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(base), std::size_t(stride) * height, releasePixels,
                                       keeper, AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0]) {
        delete keeper;
        return AVERROR(ENOMEM);
    }
    // A stream renegotiated to another size is taken whole and scaled.
    const bool cut = width == streamWidth_ && height == streamHeight_;
    // Only a picture of the size seen at open is cut to the region; any other size is taken whole
    // at even width and height.
    const CaptureRegion r = cut ? cut_ : CaptureRegion{width & ~1, height & ~1, 0, 0};
    // Four bytes per pixel: a cut at (100,50) with a 3840-byte stride starts 50 × 3840 + 100 × 4 =
    // 192400 bytes into the picture.
    picture->data[0] = const_cast<std::uint8_t*>(base) + std::size_t(r.y) * stride + std::size_t(r.x) * 4;
    picture->linesize[0] = stride;
    picture->width = r.width;
    picture->height = r.height;
    // A stream renegotiated to another layout is converted from that one.
    picture->format = pixelFormat;
    // Stamped on the steady clock in format()'s microseconds, as the X11
    // grabber stamps its pictures: a filter that pairs them with another
    // input's (the picture watermark's overlay) drops unstamped ones.
    picture->pts = picture->best_effort_timestamp =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    delivered_ = true;
    return 0;
}

int CastScreenSource::deliverBlank(AVFrame* picture) {
    // The blank has the stream's size and the format found at open, so deliver cuts it to the
    // region like a real picture of that size.
    const int stride = streamWidth_ * 4;
    std::shared_ptr<std::uint8_t> blank(new (std::nothrow) std::uint8_t[std::size_t(stride) * streamHeight_],
                                        std::default_delete<std::uint8_t[]>());
    if (!blank)
        return AVERROR(ENOMEM);
    std::memset(blank.get(), 0, std::size_t(stride) * streamHeight_);
    logLine(kInfo, "screen cast: no picture yet, the screen is still");
    return deliver(picture, std::move(blank), streamWidth_, streamHeight_, stride, pixelFormat_);
}

int CastScreenSource::read(AVFrame* picture) {
    CastPicture cast;
    switch (cast_->nextPicture(frameInterval_, &cast)) {
    case ScreenCast::Wait::Picture:
        // The zero check gets the used bytes per row (width × 4) and the stride separately.
        if (zeroPictures_.warnAfter(cast.pixels.get(), cast.width * 4, cast.height, cast.stride))
            warnOfZeroPictures();
        return deliver(picture, std::move(cast.pixels), cast.width, cast.height, cast.stride,
                       pixelFormatOf(cast.layout));
    case ScreenCast::Wait::Nothing:
        // One blank is sent only before any picture and once the grace period since open has
        // passed; otherwise kUnchanged is returned.
        if (!delivered_ && std::chrono::steady_clock::now() - openedAt_ >= kFirstPictureGrace)
            return deliverBlank(picture);
        return kUnchanged;
    case ScreenCast::Wait::Lost:
        break;
    }
    // The stream is gone for good: nothing more comes, which the watchdog
    // notices as it notices any input that stops.
    if (!lossLogged_) {
        logLine(kNotice, "screen cast stream ended");
        lossLogged_ = true;
    }
    return AVERROR(EAGAIN);
}

}  // namespace tavrisk
