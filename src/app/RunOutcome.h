// How a run ends for whoever started it: its exit status and the lines it
// writes on standard error.  Any thread may report (a finishing thread that
// could not close a file, the GUI thread whose recording could not start);
// the entry point reads the status once the event loop has returned.
#pragma once

#include <QString>

namespace tavrisk {

constexpr int kExitRunFailed = 1;
// A command-line run refused because a live instance already has its id.
constexpr int kExitInstanceIdInUse = 2;

// One line on standard error, UTF-8, written whole.
void tellCaller(const QString& text);

// "title: text" on one line, as the caller and the run log get what a window
// would have shown in a box.
QString informationLine(const QString& title, const QString& text);

// The run lost its recording or part of it: the process exits with
// kExitRunFailed.  `why` goes to standard error after "tavrisk: "; the caller
// logs its own line.
void noteRunFailure(const QString& why);

bool runFailed();
int runExitStatus();  // 0, or kExitRunFailed once a failure was noted

}  // namespace tavrisk
