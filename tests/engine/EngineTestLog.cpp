/*
 * Helpers for the engine tests: they point the data directory at one scratch folder per process
 * and read the run log back, counting the lines that hold a fixed text after gbkText converts it.
 */
#include "EngineTestLog.h"

#include "TestServices.h"
#include "app/DataDirectory.h"
#include "app/RunLog.h"

#include <QFile>

namespace tavrisk::test {

void useScratchDataDirectory(const QString& label) {
    static bool done = false;  // the log file is opened once per process
    if (done)
        return;
    done = true;
    setDataDirectory(makeScratchDir(label) + "/");
}

QByteArray runLogText() {
    QFile file(runLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int logCount(const char* fixedText) { return runLogText().count(gbkText(fixedText)); }

}  // namespace tavrisk::test
