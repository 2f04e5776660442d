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
    std::optional<std::int64_t> takenAtNs() const override { return takenAtNs_; }

private:
    DeviceScreenSource() = default;
    int openDecoder();
    int readPicture(AVFrame* picture);
    void noteTakenAt(const AVFrame* picture);

    QByteArray kind_;
    InputContextPtr input_;
    CodecContextPtr decoder_;
    PacketPtr packet_;
    int streamIndex_ = -1;
    bool wallClockStamps_ = false;  // the input stamps its packets with the wall clock
    std::optional<std::int64_t> takenAtNs_;
};

}  // namespace tavrisk
