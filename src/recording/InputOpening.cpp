// Opening the screen and sound inputs of a recording, with the fall-back to
// the other screen input, the watermark filter and the sound-device test.
#include "recording/InputOpening.h"

#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/CaptureDevices.h"

namespace tavrisk {

namespace {

using ScreenInput = CaptureInputName;
const ScreenInput kScreenDevice = kScreenInput;
const ScreenInput kDesktopGrabber = kDesktopInput;

const char* const kNoSound = "不录制声音";
const char* const kSoundCard = "声卡(电脑播放的声音)";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

VideoOpening openVideoInput(const QRect& rect, const RecordingSettings& settings, bool recordLayered,
                            const WatermarkFilter& watermarkFilter) {
    VideoOpening result;
    result.input = std::make_shared<RawVideoCapture>();
    const ScreenInput first = recordLayered ? kDesktopGrabber : kScreenDevice;
    const ScreenInput second = recordLayered ? kScreenDevice : kDesktopGrabber;
    if (recordLayered)
        logLine(kInfo, "录制分层窗口");
    auto openWith = [&](const ScreenInput& in) {
        return result.input->open(in.format, in.device, rect.width(), rect.height(), rect.x(),
                                  rect.y(), settings.videoFrameRate);
    };
    if (openWith(first) != 0) {
        if (openWith(second) != 0) {
            const QByteArray tried = captureInputName(first);
            const QByteArray other = captureInputName(second);
            logLine(kError, "屏幕输入无法打开: ", other == tried ? tried : tried + ", " + other);
            return result;
        }
        result.fellBack = true;
    }
    if (settings.waterMarkType == WaterMarkType::None) {
        result.outcome = VideoOpening::Outcome::Opened;
        return result;
    }
    // Only the opened input knows where the region lies in the pictures it
    // filters: in a region-sized picture, or somewhere in the whole screen.
    const CaptureRegion area = result.input->filteredRegion();
    const QString watermark = watermarkFilter ? watermarkFilter(QRect(area.x, area.y, area.width, area.height)) : QString();
    // The filter text may hold any character, so the label goes in UTF-8 too.
    logLine(kInfo, Utf8Text{"水印: "}, watermark);
    if (result.input->initFilter(watermark) == 0) {
        result.outcome = VideoOpening::Outcome::Opened;
        return result;
    }
    logLine(kError, "添加水印失败");
    result.outcome = VideoOpening::Outcome::FilterFailed;
    return result;
}

AudioOpening openAudioInput(const RecordingSettings& settings) {
    AudioOpening result;
    const QString& dev = settings.audioDev;
    if (dev.isEmpty() || dev == text(kNoSound))
        return result;
    const QByteArray device =
        QByteArray("audio=") + (dev == text(kSoundCard) ? QByteArray("virtual-audio-capturer") : dev.toUtf8());

    auto tester = std::make_shared<RawAudioCapture>();
    result.enabled = tester->open("dshow", device) == 0 && tester->probe();
    tester.reset();
    logLine(kInfo, "音频设备", result.enabled ? "有效" : "无效");
    if (!result.enabled)
        return result;
    result.input = std::make_shared<RawAudioCapture>();
    if (result.input->open("dshow", device) == 0)
        return result;
    result.failed = true;
    const CaptureInput real = resolveCaptureInput("dshow", device);
    logLine(kError, "声音设备通过了测试，但无法为录制打开: ", real.format, " ", real.device);
    return result;
}

}  // namespace tavrisk
