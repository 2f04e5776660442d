// The report's lines for the stretches in which an input stalled and the
// file went on without it (silence for the sound, the last picture again for
// the screen).  Fed by the recording's supervisor thread.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <cstdint>

namespace tavrisk {

enum class StalledInput { Sound, Screen };

class InputGapNotes {
public:
    // Whether `input` is being bridged now, and for how long it has
    // delivered nothing (the gap began that long before `now`).  True when
    // a gap begins with this call.
    bool watch(StalledInput input, bool bridged, std::int64_t idleMs, const QDateTime& now);
    // Ends the gaps still open (the recording stops) and returns every line.
    QStringList close(const QDateTime& now);
    void clear();

private:
    void endGap(StalledInput input, const QDateTime& now);

    QDateTime since_[2];  // invalid while that input delivers
    QStringList notes_;
};

}  // namespace tavrisk
