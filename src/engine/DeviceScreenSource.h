// Pictures from an FFmpeg input device (x11grab, lavfi, any other format),
// decoded to raw pictures.
#pragma once

#include "engine/FfmpegPtr.h"
#include "engine/ScreenSource.h"

namespace tavrisk {

class DeviceScreenSource : public ScreenSource {
public:
    // Null when the input or its decoder cannot be opened (logged).
    static std::unique_ptr<DeviceScreenSource> open(const QByteArray& format, const QByteArray& device,
                                                    int frameRate);

    QByteArray kind() const override;
    ScreenPictureFormat format() const override;
    int read(AVFrame* picture) override;

private:
    DeviceScreenSource() = default;
    int openDecoder();

    QByteArray kind_;
    InputContextPtr input_;
    CodecContextPtr decoder_;
    PacketPtr packet_;
    int streamIndex_ = -1;
};

}  // namespace tavrisk
