// Where a recording's events are written down as they happen (the audit
// log).  A Recording calls it under its own lock, so the calls never overlap;
// fileClosed also comes from the threads that close split files.
#pragma once

#include "recording/TickDecision.h"

#include <QByteArray>
#include <QRect>
#include <QString>

namespace tavrisk {

struct RecordingSettings;
struct VideoQueueStats;

class RecordingJournal {
public:
    virtual ~RecordingJournal() = default;

    // A file recording has started writing `firstFile`.
    virtual void begin(const RecordingSettings& settings, const QRect& rect, const QString& firstFile,
                       const QByteArray& screenInput) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void fileOpened(const QString& path) = 0;
    virtual void split(const QString& reason) = 0;
    virtual void stall(TickAction action) = 0;
    // The new workers of a stall restart are in place, or could not be made.
    virtual void restarted(bool succeeded) = 0;
    virtual void outputFault(const QString& path, const QString& what) = 0;
    // Every status tick: frames dropped or repeated.
    virtual void tick(const VideoQueueStats& frames, int frameRate) = 0;
    // A recording that failed gets no report: its log ends here.
    virtual void failed() = 0;
    // Why the coming stop happens (otherwise: the user or a caller asked).
    virtual void noteStopReason(const QString& reason) = 0;
    // A file that a split or a restart closed and hashed.
    virtual void fileClosed(const QString& path, const QString& sha256, bool complete) = 0;
};

}  // namespace tavrisk
