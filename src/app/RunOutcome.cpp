#include "app/RunOutcome.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tavrisk {
namespace {

std::atomic<bool> failed{false};
std::mutex stderrLock;  // lines from several threads stay whole

}  // namespace

void tellCaller(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    std::lock_guard<std::mutex> guard(stderrLock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString informationLine(const QString& title, const QString& text) {
    return title.simplified() + QStringLiteral(": ") + text.simplified();
}

void noteRunFailure(const QString& why) {
    failed = true;
    if (why.isEmpty())
        return;
    // Named as every line of ours on standard error is, so that a caller
    // can tell the program's reasons from its libraries' chatter.
    const QString prefix = QStringLiteral("tavrisk: ");
    tellCaller(why.startsWith(prefix) ? why : prefix + why);
}

bool runFailed() { return failed; }

int runExitStatus() { return failed ? kExitRunFailed : 0; }

}  // namespace tavrisk
