// The run log as tests see it: one scratch data directory per test program,
// and counts of lines in it.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk::test {

// Points the data directory (and so the run log) at a scratch folder.
void useScratchDataDirectory(const QString& label);
QByteArray runLogText();
// Occurrences of the fixed text (as the log writes it: GBK) in the run log.
int logCount(const char* fixedText);
// The last line (without its time stamp's date or its line break) holding the
// fixed text; empty when there is none.
QByteArray lastLogLine(const char* fixedText);

}  // namespace tavrisk::test
