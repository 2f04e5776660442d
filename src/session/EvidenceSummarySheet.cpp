/*
 * Works out the contact sheet's timeline: where pauses fall in recorded time, which wall-clock
 * time a recorded time maps to, the picture interval and the ordered list of cells. Recorded time
 * runs through the files one after another with pauses taken out, and planSheet, wallTimeAt and
 * the drawing code all place things on that one timeline.
 */
#include "session/EvidenceSummarySheet.h"

#include <algorithm>
#include <array>

namespace tavrisk {
namespace {

// Steps a reader can count in; the smallest that fits the page budget wins.
constexpr std::array<int, 14> kSteps = {1, 2, 5, 10, 15, 20, 30, 60, 120, 300, 600, 900, 1800, 3600};

}  // namespace

// A pause's place is its offset from the start less earlier pauses, never below 0: start 10:00:00,
// a pause 10:01:00-10:03:00 and one from 10:05:00 give 60 000 and 180 000 ms.
std::vector<std::int64_t> pausePositions(const SummaryFacts& facts) {
    std::vector<std::int64_t> positions;
    std::int64_t pausedBefore = 0;
    for (const SummaryPause& pause : facts.pauses) {
        positions.push_back(std::max<std::int64_t>(0, facts.start.msecsTo(pause.from) - pausedBefore));
        if (pause.to.isValid())
            pausedBefore += std::max<std::int64_t>(0, pause.from.msecsTo(pause.to));
    }
    return positions;
}

// Adds back each completed pause placed at or before recordedMs, stopping at the first past it or
// left open; with the pauses above, 200 000 ms gives 10:05:20.
QDateTime wallTimeAt(const SummaryFacts& facts, std::int64_t recordedMs) {
    const std::vector<std::int64_t> positions = pausePositions(facts);
    std::int64_t paused = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const SummaryPause& pause = facts.pauses[i];
        if (positions[i] > recordedMs || !pause.to.isValid())
            break;
        paused += std::max<std::int64_t>(0, pause.from.msecsTo(pause.to));
    }
    return facts.start.addMSecs(recordedMs + paused);
}

// Pictures allowed are all sheet cells less the markers, at least one; a step fits when
// ceil(recordedMs / step) is within that, so one hour with no markers allows 360 and picks 10 s.
int summaryIntervalSeconds(std::int64_t recordedMs, int markers) {
    const std::int64_t cells = std::int64_t(kSummaryMaxSheetPages) * kSummaryColumns * kSummaryRows - markers;
    const std::int64_t pictures = std::max<std::int64_t>(1, cells);
    for (int step : kSteps)
        if ((recordedMs + step * 1000 - 1) / (step * 1000) <= pictures)
            return step;
    // Beyond 20 pages of hourly pictures: whole hours.
    const std::int64_t hourMs = 3600000;
    const std::int64_t hours = (recordedMs + pictures * hourMs - 1) / (pictures * hourMs);
    return int(std::min<std::int64_t>(hours * 3600, 0x7fffffff));
}

std::vector<SheetCell> planSheet(const SummaryFacts& facts, const std::vector<std::int64_t>& fileMs,
                                 int intervalSeconds) {
    const std::int64_t step = std::int64_t(std::max(1, intervalSeconds)) * 1000;
    const std::vector<std::int64_t> pauses = pausePositions(facts);
    std::size_t nextPause = 0;
    std::vector<SheetCell> cells;
    auto pausesUpTo = [&](std::int64_t recorded) {
        for (; nextPause < pauses.size() && pauses[nextPause] <= recorded; ++nextPause) {
            SheetCell cell;
            cell.kind = SheetCell::Kind::Pause;
            cell.recordedMs = pauses[nextPause];
            cell.pause = facts.pauses[nextPause];
            cells.push_back(cell);
        }
    };
    std::int64_t fileStart = 0;
    // `next` carries across files, keeping even spacing on the joined timeline; a file shorter
    // than the step may get no picture, a zero-length one only its start mark.
    std::int64_t next = 0;  // the next picture's place on the timeline
    for (std::size_t file = 0; file < fileMs.size(); ++file) {
        const std::int64_t fileEnd = fileStart + std::max<std::int64_t>(0, fileMs[file]);
        if (fileMs.size() > 1) {
            SheetCell mark;
            mark.kind = SheetCell::Kind::FileStart;
            mark.file = int(file);
            mark.recordedMs = fileStart;
            cells.push_back(mark);
        }
        for (; next < fileEnd; next += step) {
            // Pauses placed at or before this picture go in ahead of it.
            pausesUpTo(next);
            SheetCell picture;
            picture.file = int(file);
            picture.recordedMs = next;
            picture.fileMs = next - fileStart;
            cells.push_back(picture);
        }
        fileStart = fileEnd;
    }
    // Pauses after the last picture, and one the recording stopped in.
    pausesUpTo(INT64_MAX);
    return cells;
}

}  // namespace tavrisk
