#include "engine/CastScreenSource.h"
#include "engine/DeviceScreenSource.h"
#include "engine/GrabberScreenSource.h"
#include "engine/ScreenSource.h"
#include "platform/CaptureDevices.h"

namespace tavrisk {

std::unique_ptr<ScreenSource> openScreenSource(const QByteArray& format, const QByteArray& device,
                                               const CaptureRegion& region, int frameRate) {
    // The display's own screen goes through our grabber where the display
    // allows it; FFmpeg's screen input stays for the rest.
    const CaptureInput resolved = resolveCaptureInput(format, device);
    if (resolved.format == kScreenCastFormat)
        return CastScreenSource::open(region, frameRate);
    if (resolved.screen) {
        if (std::unique_ptr<ScreenSource> grabber = GrabberScreenSource::open(resolved.device, region, frameRate))
            return grabber;
    }
    return DeviceScreenSource::open(format, device, frameRate);
}

}  // namespace tavrisk
