// Where the screen input's pictures come from.  FFmpeg's device input is one
// source; grabbers of our own (shared-memory X11 grabs, a compositor's screen
// cast) are others.  The capture loop around a source stamps, filters,
// converts and queues its pictures the same way whichever it is.
#pragma once

#include "engine/RegionClamp.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace tavrisk {

struct ScreenPictureFormat {
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational timeBase{1, 1000000};
    AVRational aspect{1, 1};
};

class ScreenSource {
public:
    // read() results besides 0 (a new picture) and FFmpeg's negative errors:
    // nothing has changed on screen since the last picture, which therefore
    // stands for this frame too.
    static constexpr int kUnchanged = 1;

    virtual ~ScreenSource() = default;
    // From any thread: ends a read that waits on a display that does not
    // answer; it and later reads fail.  Sources that cannot do without.
    virtual void breakOff() {}
    // Names the kind of input in the run log.
    virtual QByteArray kind() const = 0;
    virtual ScreenPictureFormat format() const = 0;
    // Waits for the next picture, at most about one frame interval.  0 with a
    // picture in `picture` (the caller unreferences it), kUnchanged,
    // AVERROR(EAGAIN) when there is none yet, AVERROR(EIO) when the display
    // refused the grab, or another negative FFmpeg error.
    virtual int read(AVFrame* picture) = 0;
    // When the picture the last read() returned was taken from the screen,
    // on the steady clock (ns), for a source that knows it better than the
    // moment read() returns: a grab that first waits for its frame time and
    // then takes a while, or a picture kept back since the source opened.
    // The capture loop stamps the picture with it; without it, with the
    // moment read() returned.
    virtual std::optional<std::int64_t> takenAtNs() const { return std::nullopt; }
    // Where the source only delivers a part of the screen, the region of the
    // screen it covers: the capture loop then takes its pictures whole.
    virtual bool coversRegionOnly() const { return false; }
    // Asks for pictures as one contiguous planar 4:2:0 buffer of format()'s
    // size (a YUV420P frame whose buf[0] holds the three planes back to
    // back, never written again) where the source makes them cheaper than
    // the capture loop would.  Off while a filter graph needs the pictures
    // as format() describes them.
    virtual void setPlanar420Wanted(bool /*wanted*/) {}
};

// The screen input for a program format and device name (the platform layer
// maps them onto this system's capture), for the recorded region of the
// screen at frameRate.  Null when it cannot be opened (logged).
std::unique_ptr<ScreenSource> openScreenSource(const QByteArray& format, const QByteArray& device,
                                               const CaptureRegion& region, int frameRate);

}  // namespace tavrisk
