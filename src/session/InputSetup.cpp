// Opening the screen and sound inputs of a recording, with the fall-back to
// the other screen input, the watermark filter and the sound-device test.
// The opening runs on any thread; what the session and the user see of its
// outcome is applied on the GUI thread.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/CaptureDevices.h"
#include "session/CaptureRequest.h"
#include "session/InputOpening.h"
#include "session/SessionView.h"

namespace tavrisk {

namespace {

using ScreenInput = CaptureInputName;
const ScreenInput kScreenDevice = kScreenInput;
const ScreenInput kDesktopGrabber = kDesktopInput;

const char* const kNoSound = "不录制声音";
const char* const kSoundCard = "声卡(电脑播放的声音)";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// What the user can do about a screen that cannot be read, by what reads it
// on this system.
QString screenFailureText() {
    const CaptureInput screen = resolveCaptureInput(kScreenDevice.format, kScreenDevice.device);
    if (screen.format == kScreenCastFormat)
        return text("无法通过桌面门户(xdg-desktop-portal)的屏幕共享读取屏幕画面，录制没有开始。\n"
                    "请确认桌面门户及其后端正在运行，并在询问时允许共享屏幕，然后重新开始录制。");
    return text("无法读取 X 显示 %1 的画面，录制没有开始。\n"
                "请检查 DISPLAY 环境变量是否指向正在运行的显示，以及本程序是否有权访问它"
                "(XAUTHORITY 或 xhost)，然后重新开始录制。")
        .arg(QString::fromUtf8(screen.device));
}

}  // namespace

VideoOpening openVideoInput(const QRect& rect, const SessionSettings& settings, bool recordLayered) {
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
    const QString watermark = watermarkFilter(settings.waterMarkType, settings.textWaterMark, settings.picWaterMark,
                                              QRect(area.x, area.y, area.width, area.height));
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

AudioOpening openAudioInput(const SessionSettings& settings) {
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

bool RecordingSession::setupVideoInput(const QRect& rect, bool showMessages) {
    return applyVideoInput(openVideoInput(rect, settings_, recordLayered_), showMessages);
}

bool RecordingSession::applyVideoInput(VideoOpening opening, bool showMessages) {
    videoInput_ = std::move(opening.input);
    // This system is never the old one whose fall-back gets a tray notice,
    // and no screen input here fails by raising an exception, so the
    // remote-desktop reminder that answers one has no cause to show.
    if (opening.fellBack && showMessages && recordLayered_)
        view.showInformation(text("启用录制分层窗口失败"),
                             text("如果您正在录制QQ等分层窗口,这些窗口将不会被录制进视频！如果不是请忽视该提醒。"));
    switch (opening.outcome) {
    case VideoOpening::Outcome::Opened:
        return true;
    case VideoOpening::Outcome::DeviceFailed:
        failStart();
        if (showMessages)
            view.showInformation(text("无法读取屏幕"), screenFailureText());
        return false;
    case VideoOpening::Outcome::FilterFailed:
        if (showMessages)
            view.showInformation(text("出错"), settings_.waterMarkType == WaterMarkType::Text
                                                   ? text("添加文字水印失败  ")
                                                   : text("添加图片水印失败,请检查图片路径是否正确  "));
        failStart();
        return false;
    }
    return false;
}

bool RecordingSession::setupAudioInput(bool showMessages) {
    return applyAudioInput(openAudioInput(settings_), showMessages);
}

bool RecordingSession::applyAudioInput(AudioOpening opening, bool showMessages) {
    audioEnabled_ = opening.enabled;
    audioInput_ = std::move(opening.input);
    const QString& dev = settings_.audioDev;
    if (dev.isEmpty() || dev == text(kNoSound))
        return true;
    if (!audioEnabled_) {
        view.showTrayMessage(text("提示"), text("音频设备无效，当前录制的视频将不会录制声音。"));
        noteSoundMissing();
        return true;
    }
    if (!opening.failed)
        return true;
    failStart();
    if (showMessages)
        view.showInformation(text("无法打开声音设备"),
                             text("声音设备“%1”刚才还能使用，现在却无法打开，录制没有开始。\n"
                                  "请检查声音服务器(PulseAudio 或 PipeWire)是否仍在运行，"
                                  "或在设置中选择其他声音设备，然后重新开始录制。")
                                 .arg(dev));
    return false;
}

}  // namespace tavrisk
