// What the supervisor watches besides the workers: the recorded area leaving
// the screen or its monitor going dark, and the inputs' gaps that the file
// bridges.  The report's notes of both are gathered here at the end.
#include "recording/RecordingState.h"

#include "base/RunLog.h"
#include "engine/CaptureDeviceList.h"
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"
#include "platform/CaptureDevices.h"
#include "platform/Clock.h"
#include "recording/FileHash.h"

namespace tavrisk {
namespace {

// The report's line for the interval the area was hidden, which ends `now`.
void closeHiddenInterval(AreaWatch& a, const QDateTime& now) {
    if (!a.hiddenSince.isValid())
        return;
    const char* const note =
        a.frozen ? "注意: %1 至 %2 录制区域不在屏幕上（显示器关闭或屏幕布局改变），这段时间的画面是静止的"
                 : "注意: %1 至 %2 录制区域有一部分不在亮着的显示器上（显示器关闭），这段时间这部分的画面不是显示器上显示的内容";
    a.notes << QString::fromUtf8(note).arg(reportTimeText(a.hiddenSince), reportTimeText(now));
    a.hiddenSince = QDateTime();
}

}  // namespace

// Watches the monitors under the recorded area of an X display; a screen
// cast shows the user's choice, which follows its own monitor.
void Recording::watchMonitorsUnder(const QRect& rect) {
    area_->unlit = false;
    area_->lit.reset();
    const CaptureInput screen = resolveCaptureInput(kScreenInput.format, kScreenInput.device);
    if (screen.format == kScreenCastFormat)
        return;
    QByteArray whyNot;
    area_->lit = watchLitArea(screen.device, rect, &whyNot);
    if (!area_->lit)
        logLine(kWarning, "显示器的开关无法监视: ", whyNot);
}

// Nothing of the area is lost from the file: where it left the screen its
// last picture stands in, where its monitor went dark the display's picture
// of it goes on being recorded.  Either way it is not what a monitor shows:
// the user learns it at once, and the report keeps when.  Coverage counts
// against the start, so part of an area that never was on a monitor (a
// corner beside a smaller one) is no fault; any part that goes dark is.
void Recording::watchArea() {
    const std::shared_ptr<RawVideoCapture> video = currentVideoInput();
    const bool offScreen = video && video->areaOffScreen();
    AreaWatch& a = *area_;
    if (a.lit) {
        if (const char* whyNot = a.lit->whyNot()) {
            logLine(kWarning, "显示器的开关无法监视: ", whyNot);
            a.lit.reset();
        }
    }
    const bool unlit = a.lit && a.lit->darkened();
    if (unlit != a.unlit) {
        a.unlit = unlit;
        if (unlit)
            logLine(kWarning, "录制区域有一部分不在亮着的显示器上: 亮着的像素 ", a.lit->litPixels(), " (开始时 ",
                    a.lit->litPixelsAtStart(), ")");
        else
            logLine(kInfo, "录制区域又都在亮着的显示器上");
    }
    const bool hidden = offScreen || a.unlit;
    RecordingEvent event;
    event.offScreen = offScreen;
    if (hidden && !a.hiddenSince.isValid()) {
        a.hiddenSince = wallNow();
        a.frozen = false;
        logLine(kWarning, offScreen ? "录制区域已不在屏幕上, 画面静止" : "录制区域所在的显示器已关闭");
        event.kind = RecordingEventKind::AreaHidden;
        emitEvent(event);
    } else if (!hidden && a.hiddenSince.isValid()) {
        closeHiddenInterval(a, wallNow());
        logLine(kInfo, "录制区域回到屏幕上");
        event.kind = RecordingEventKind::AreaBack;
        emitEvent(event);
    }
    a.frozen = a.frozen || offScreen;
}

void Recording::watchInputGaps() {
    Workers w;
    {
        auto guard = state_->lock();
        w = guard->workers;
    }
    if (!w.encoder)
        return;
    const std::int64_t now = steadyNowNs();
    const QDateTime wall = wallNow();
    if (w.audio)
        area_->gaps.watch(StalledInput::Sound, w.encoder->fillingSound(), (now - w.audio->lastDataTime()) / 1000000, wall);
    if (w.video)
        area_->gaps.watch(StalledInput::Screen, w.encoder->repeatingPicture(),
                          (now - w.video->lastFrameTime()) / 1000000, wall);
}

QStringList Recording::closeWatches(const QDateTime& now) {
    AreaWatch& a = *area_;
    closeHiddenInterval(a, now);
    a.lit.reset();
    return a.notes + a.gaps.close(now);
}

}  // namespace tavrisk
