#include "recording/ClockNotes.h"

#include "platform/Clock.h"

#include <cstdlib>

namespace tavrisk {

namespace {

// Rounded: the readings are taken a moment apart, so an hour's change
// measures a few milliseconds either side of it.
std::int64_t wholeSeconds(std::int64_t ms) { return (ms + 500) / 1000; }

}  // namespace

ClockReading readClocks() { return {wallNow(), steadyNowNs(), bootNowNs()}; }

QStringList clockNotes(const ClockReading& start, const ClockReading& end) {
    const std::int64_t awakeMs = (end.steadyNs - start.steadyNs) / 1000000;
    const std::int64_t passedMs = (end.bootNs - start.bootNs) / 1000000;
    const std::int64_t wallMs = start.wall.msecsTo(end.wall);
    QStringList notes;
    const std::int64_t asleepMs = passedMs - awakeMs;
    if (asleepMs >= kClockNoteThresholdMs)
        notes << QString::fromUtf8("注意: 录制期间计算机休眠了%1秒，这段时间没有录像").arg(wholeSeconds(asleepMs));
    const std::int64_t shiftMs = wallMs - passedMs;
    if (std::llabs(shiftMs) >= kClockNoteThresholdMs)
        notes << QString::fromUtf8("注意: 录制期间系统时间被调整了%1%2秒，开始时间和结束时间分别按调整前后的时钟记录")
                     .arg(shiftMs > 0 ? "+" : "-")
                     .arg(wholeSeconds(std::llabs(shiftMs)));
    return notes;
}

}  // namespace tavrisk
