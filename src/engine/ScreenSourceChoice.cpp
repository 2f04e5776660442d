#include "engine/CastScreenSource.h"
#include "engine/DeviceScreenSource.h"
#include "engine/ScreenSource.h"
#include "platform/CaptureDevices.h"

namespace tavrisk {

std::unique_ptr<ScreenSource> openScreenSource(const QByteArray& format, const QByteArray& device,
                                               const CaptureRegion& region, int frameRate) {
    if (resolveCaptureInput(format, device).format == kScreenCastFormat)
        return CastScreenSource::open(region, frameRate);
    return DeviceScreenSource::open(format, device, frameRate);
}

}  // namespace tavrisk
