// Pictures from a screen grabber of our own (platform/ScreenGrabber.h): a
// frame in which nothing changed costs neither a grab nor a conversion, and
// a changed one converts only its changed rows.  It keeps to the frame rate
// itself, as FFmpeg's screen input does, by waiting for each frame's time.
#pragma once

#include "engine/ChangedBandConverter.h"
#include "engine/ScreenSource.h"
#include "engine/WorkerThread.h"
#include "platform/ScreenGrabber.h"

#include <chrono>

namespace tavrisk {

class GrabberScreenSource : public ScreenSource {
public:
    // The grabber of the display for the region (fitted onto the screen as
    // the capture loop fits regions).  Null, with the reason logged, when the
    // display cannot serve it: the caller then uses FFmpeg's screen input.
    static std::unique_ptr<GrabberScreenSource> open(const QByteArray& displayName, const CaptureRegion& region,
                                                     int frameRate);

    QByteArray kind() const override;
    ScreenPictureFormat format() const override;
    int read(AVFrame* picture) override;
    bool coversRegionOnly() const override { return true; }
    void breakOff() override { grabber_->breakOff(); }
    std::optional<std::int64_t> takenAtNs() const override { return takenAtNs_; }
    void setPlanar420Wanted(bool wanted) override { planarWanted_ = wanted; }

private:
    GrabberScreenSource(std::unique_ptr<ScreenGrabber> grabber, const CaptureRegion& area, int frameRate);
    void prime();
    void waitForFrameTime();
    int handOverPixels(const GrabbedPicture& grabbed, AVFrame* picture) const;
    int handOverPlanar(const GrabbedPicture& grabbed, AVFrame* picture);

    std::unique_ptr<ScreenGrabber> grabber_;
    CaptureRegion area_;
    ChangedBandConverter converter_;
    GrabbedPicture primed_;  // grabbed at opening, until the first frame
    std::int64_t takenAtNs_ = 0;  // steady clock: when the last read grabbed
    bool planarWanted_ = false;
    std::chrono::steady_clock::duration frameInterval_;
    std::chrono::steady_clock::time_point frameTime_;
    // Grabs and converts the first picture beside the rest of the start; the
    // first read joins it.  Last, so that it has ended before what it uses
    // goes.
    WorkerThread priming_;
};

}  // namespace tavrisk
