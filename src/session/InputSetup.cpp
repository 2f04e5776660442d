// Opening the screen and sound inputs of a recording, with the fall-back to
// the other screen input, the watermark filter and the sound-device test.
#include "session/RecordingSession.h"

#include "app/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "session/CaptureRequest.h"
#include "session/SessionView.h"

namespace tavrisk {

namespace {

struct ScreenInput {
    QByteArray format;
    QByteArray device;
};
const ScreenInput kScreenDevice{"dshow", "video=UScreenCapture"};
const ScreenInput kDesktopGrabber{"gdigrab", "desktop"};

const char* const kNoSound = "不录制声音";
const char* const kSoundCard = "声卡(电脑播放的声音)";

}  // namespace

QString RecordingSession::watermarkDescription() const {
    return watermarkFilter(settings.waterMarkType, settings.textWaterMark, settings.picWaterMark,
                           captureRect);
}

bool RecordingSession::setupVideoInput(const QRect& rect, bool showMessages) {
    videoInput = std::make_shared<RawVideoCapture>();
    const ScreenInput first = recordLayered ? kDesktopGrabber : kScreenDevice;
    const ScreenInput second = recordLayered ? kScreenDevice : kDesktopGrabber;
    if (recordLayered)
        logLine(kInfo, "录制分层窗口");

    auto openWith = [&](const ScreenInput& in) {
        return videoInput->open(in.format, in.device, rect.width(), rect.height(), rect.x(),
                                rect.y(), settings.videoFrameRate);
    };
    if (openWith(first) != 0) {
        if (openWith(second) != 0) {
            failStart();
            if (registerScreenDevice(true)) {
                if (showMessages)
                    view.showInformation(
                        QString::fromUtf8("设备注册成功"),
                        QString::fromUtf8("视频设备初始化失败\n现已经重新注册成功，请重新开始录制。"));
            } else {
                logLine(kError, "初始化视频设备失败后，注册视频设备失败。");
                if (showMessages)
                    view.showInformation(
                        QString::fromUtf8("管理员权限(仅一次)"),
                        QString::fromUtf8("由于未授予管理员权限，或者注册文件不存在，视频设备注册失败。"));
            }
            return false;
        }
        // This system is never the old one whose fall-back gets a tray notice,
        // and no screen input here fails by raising an exception, so the
        // remote-desktop reminder that answers one has no cause to show.
        if (showMessages && recordLayered)
            view.showInformation(
                QString::fromUtf8("启用录制分层窗口失败"),
                QString::fromUtf8("如果您正在录制QQ等分层窗口,这些窗口将不会被录制进视频！如果不是请忽视该提醒。"));
    }

    if (settings.waterMarkType == WaterMarkType::None)
        return true;
    const QString description = watermarkDescription();
    // The filter text may hold any character, so the label goes in UTF-8 too.
    logLine(kInfo, Utf8Text{"水印: "}, description);
    if (videoInput->initFilter(description) == 0)
        return true;
    logLine(kError, "添加水印失败");
    if (showMessages)
        view.showInformation(QString::fromUtf8("出错"),
                             settings.waterMarkType == WaterMarkType::Text
                                 ? QString::fromUtf8("添加文字水印失败  ")
                                 : QString::fromUtf8("添加图片水印失败,请检查图片路径是否正确  "));
    failStart();
    return false;
}

bool RecordingSession::setupAudioInput(bool showMessages) {
    const QString& dev = settings.audioDev;
    if (dev.isEmpty() || dev == QString::fromUtf8(kNoSound)) {
        audioEnabled = false;
        return true;
    }
    const QByteArray device =
        QByteArray("audio=") +
        (dev == QString::fromUtf8(kSoundCard) ? QByteArray("virtual-audio-capturer") : dev.toUtf8());

    auto tester = std::make_shared<RawAudioCapture>();
    audioEnabled = tester->open("dshow", device) == 0 && tester->probe();
    tester.reset();
    logLine(kInfo, "音频设备", audioEnabled ? "有效" : "无效");
    if (!audioEnabled) {
        audioInput.reset();
        view.showTrayMessage(QString::fromUtf8("提示"),
                             QString::fromUtf8("音频设备无效，当前录制的视频将不会录制声音。"));
        return true;
    }

    audioInput = std::make_shared<RawAudioCapture>();
    if (audioInput->open("dshow", device) == 0)
        return true;
    failStart();
    if (registerAudioDevice(true)) {
        if (showMessages)
            view.showInformation(QString::fromUtf8("设备注册成功"),
                                 QString::fromUtf8("音频设备初始化失败\n现已经重新注册成功，请重新开始录制"));
    } else {
        logLine(kError, "初始化音频失败后，注册音频设备失败");
        if (showMessages)
            view.showInformation(QString::fromUtf8("管理员权限"),
                                 QString::fromUtf8("由于未授予管理员权限，或者注册文件不存在，音频设备注册失败"));
    }
    return false;
}

}  // namespace tavrisk
