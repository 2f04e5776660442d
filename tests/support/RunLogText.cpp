/*
 * Points the data directory at a scratch folder once per process, reads the run log whole, and
 * searches it for fixed texts after gbkText encodes them.
 */
#include "RunLogText.h"

#include "TestServices.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"

#include <QFile>

namespace tavrisk::test {

void useScratchDataDirectory(const QString& label) {
    // The static flag turns later calls into no-ops, so every test in the process shares the first
    // scratch directory.
    static bool done = false;  // the log file is opened once per process
    if (done)
        return;
    done = true;
    setDataDirectory(makeScratchDir(label) + "/");
}

QByteArray runLogText() {
    QFile file(runLogPath());
    // A log that cannot be opened reads as empty, so the counts give 0 and lastLogLine gives
    // empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int logCount(const char* fixedText) { return runLogText().count(gbkText(fixedText)); }

QByteArray lastLogLine(const char* fixedText) {
    const QByteArray text = runLogText();
    const int at = text.lastIndexOf(gbkText(fixedText));
    if (at < 0)
        return {};
    // With no earlier newline, lastIndexOf gives -1, so start becomes 0; a match on a last line
    // without a break takes the rest of the text.
    const int start = text.lastIndexOf('\n', at) + 1;
    const int end = text.indexOf('\n', at);
    return text.mid(start, end < 0 ? -1 : end - start).trimmed();
}

}  // namespace tavrisk::test
