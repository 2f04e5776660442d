/*
 * Tracks, for each input, when its current bridged stretch began and turns each finished stretch
 * into a report line that is also logged. watch opens a stretch on the first bridged call and ends
 * it on the first call that is not bridged; close ends whatever is still open when the recording
 * stops, and clear readies the object for the next recording.
 */
#include "recording/InputGapNotes.h"

#include "base/RunLog.h"
#include "recording/FileHash.h"

namespace tavrisk {
namespace {

const char* const kSoundGap = "注意: %1 至 %2 声音输入没有响应，这段时间录入的是静音";
const char* const kScreenGap = "注意: %1 至 %2 屏幕输入没有响应，这段时间的画面是静止的";

// Sound uses since_[0] and Screen since_[1].
int slot(StalledInput input) { return input == StalledInput::Sound ? 0 : 1; }

}  // namespace

bool InputGapNotes::watch(StalledInput input, bool bridged, std::int64_t idleMs, const QDateTime& now) {
    QDateTime& since = since_[slot(input)];
    // Later bridged calls while a gap is open change nothing and return false.
    if (bridged && !since.isValid()) {
        // Backdated to when the input last delivered: a call at 10:00:10 with idleMs 3000 starts
        // the gap at 10:00:07.
        since = now.addMSecs(-idleMs);
        logLine(kWarning, input == StalledInput::Sound ? "声音输入没有响应, 以静音补齐" : "屏幕输入没有响应, 重复最后的画面");
        return true;
    }
    if (!bridged && since.isValid())
        endGap(input, now);
    return false;
}

void InputGapNotes::endGap(StalledInput input, const QDateTime& now) {
    QDateTime& since = since_[slot(input)];
    const char* text = input == StalledInput::Sound ? kSoundGap : kScreenGap;
    const QString note = QString::fromUtf8(text).arg(reportTimeText(since), reportTimeText(now));
    logLine(kInfo, note);
    notes_ << note;
    // An invalid time marks the input as delivering again, so the next bridged call opens a new
    // gap.
    since = QDateTime();
}

QStringList InputGapNotes::close(const QDateTime& now) {
    for (StalledInput input : {StalledInput::Sound, StalledInput::Screen}) {
        if (since_[slot(input)].isValid())
            endGap(input, now);
    }
    // Lines gathered by earlier gaps are included too; only clear() empties the list.
    return notes_;
}

void InputGapNotes::clear() {
    since_[0] = since_[1] = QDateTime();
    notes_.clear();
}

}  // namespace tavrisk
