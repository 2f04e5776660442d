#include "engine/DeviceScreenSource.h"
#include "engine/ScreenSource.h"

namespace tavrisk {

std::unique_ptr<ScreenSource> openScreenSource(const QByteArray& format, const QByteArray& device,
                                               const CaptureRegion& /*region*/, int frameRate) {
    return DeviceScreenSource::open(format, device, frameRate);
}

}  // namespace tavrisk
