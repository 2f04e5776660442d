// Crash reports: a fatal fault on any thread (invalid memory access, bus
// error, arithmetic fault, illegal instruction, abort, and the signals
// libraries end the process with when an allocation fails) writes a report into
// a chosen folder and then lets the fault end the process as it would have,
// so the exit status still names it.  Nothing is written while a debugger or
// other tracer is attached: it sees the fault itself.
//
// The report is written from inside the fault, with only the calls that are
// safe there.  What is not (the time zone, loading the unwinder) is settled
// when the handler is installed.
#pragma once

#include <QByteArray>

namespace tavrisk {

// Installs the handler for the whole process and gives the calling thread
// its own stack for it.  Call first thing in main, before other threads.
void installCrashHandler();

// Reports go to pathPrefix + "-YYYYMMDD-hhmmss.dmp" (local time).  Until this
// is called no report is written.  A folder that does not exist gets none; a
// name longer than the system allows is skipped.  Within one second the
// first report stays and later ones are dropped: no report replaces another.
void setCrashReportPrefix(const QByteArray& pathPrefix);

// Gives the calling thread a stack of its own for the handler, so that a
// thread whose own stack overflowed is still reported.  Every thread the
// program starts calls this first (the worker-thread wrapper does it for its
// threads); threads of libraries are reported too, but an overflow of their
// stack is not.  The stack is released when the thread ends.  Nothing is
// allocated on the heap: a thread started short of memory survives this.
void prepareThreadForCrashReports();

}  // namespace tavrisk
