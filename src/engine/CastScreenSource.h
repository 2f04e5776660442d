// Pictures of a Wayland session's screen: the desktop portal's screen cast,
// cut to the recorded region of the monitor that holds it.
#pragma once

#include "engine/ScreenSource.h"
#include "engine/ZeroPictureWatch.h"

#include <QRect>

#include <chrono>
#include <cstdint>
#include <memory>

namespace tavrisk {

class ScreenCast;

class CastScreenSource : public ScreenSource {
public:
    // Null when the portal refused, is missing, or the stream did not start
    // (logged).  The region is in desktop coordinates.
    static std::unique_ptr<CastScreenSource> open(const CaptureRegion& region, int frameRate);
    ~CastScreenSource() override;

    QByteArray kind() const override;
    ScreenPictureFormat format() const override;
    int read(AVFrame* picture) override;
    bool coversRegionOnly() const override { return true; }

    // Whether the portal refused the last request a moment ago: asking again
    // at once would put the same question to the user twice.
    static bool refusedJustNow();

private:
    CastScreenSource() = default;
    int deliver(AVFrame* picture, std::shared_ptr<const std::uint8_t> pixels, int width, int height, int stride,
                AVPixelFormat pixelFormat);
    int deliverBlank(AVFrame* picture);

    std::unique_ptr<ScreenCast> cast_;
    CaptureRegion cut_;  // in the stream's pixels
    int streamWidth_ = 0;
    int streamHeight_ = 0;
    AVPixelFormat pixelFormat_ = AV_PIX_FMT_NONE;
    std::chrono::milliseconds frameInterval_{66};
    std::chrono::steady_clock::time_point openedAt_;
    bool delivered_ = false;
    bool lossLogged_ = false;
    ZeroPictureWatch zeroPictures_;
};

// The desktop rectangle `region` in the pixels of a monitor's stream: the
// monitor's place on the desktop taken off, scaled where the stream's
// pixels are not the desktop's, then fitted as any capture region is.  An
// empty region stands for the whole monitor.
CaptureRegion castRegion(const CaptureRegion& region, const QRect& monitor, int streamWidth, int streamHeight);

// Logs once which screen input this session uses, and the portal's version.
void logScreenInputChoice();

}  // namespace tavrisk
