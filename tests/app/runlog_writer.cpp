// Writes one run-log scenario into a data directory, in a process of its own.
//   runlog_writer DATA_DIR SCENARIO [TAG_TEXT]
#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/Clock.h"

#include <QString>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Every run opens at the same second, so two runs share one file name.
class FixedClock final : public tavrisk::Clock {
public:
    std::int64_t steadyNs() const override { return 0; }
    QDateTime wallNow() const override { return QDateTime(QDate(2024, 1, 5), QTime(9, 30, 12)); }
};

// Eight threads of 400 lines each: the counts runlog_test checks.
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 400;

void mixed() {
    tavrisk::logLine(tavrisk::kInfo, "程序所在路径: ", QString::fromUtf8("/tmp/录像 目录"));
    // The length 5 is given so the embedded zero byte and the bytes after it are kept.
    tavrisk::logLine(tavrisk::kNotice, "read error ", -5, " on ", QByteArray("\xff\x00raw", 5));
    tavrisk::logLine(tavrisk::kWarning, tavrisk::Utf8Text{"最小化远程桌面操作提醒"});
    tavrisk::logLine(tavrisk::kErr, QString::fromUtf8("屏幕录像_1.mkv"), " 文件不存在");
    // INT64_MIN checks that the most negative 64-bit value is printed in full.
    tavrisk::logLine(tavrisk::kInfo, "宽: ", 1920, " 高: ", 1080, " x: ", -1920, " y: ", INT64_MIN);
}

void threads() {
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Each thread pads with 200 copies of its own letter, 'a' for thread 0 up to 'h' for
            // thread 7.
            const QString padding(200, QChar('a' + t));
            for (int i = 0; i < kLinesPerThread; ++i)
                tavrisk::logLine(tavrisk::kInfo, "线程 ", t, " 行 ", i, " ", padding);
        });
    }
    for (std::thread& writer : writers)
        writer.join();
}

void afterClose() {
    tavrisk::logLine(tavrisk::kInfo, "before close");
    tavrisk::closeRunLog();
    tavrisk::logLine(tavrisk::kInfo, "after close");
    // A thread started after closing must have its line dropped too.
    std::thread([] { tavrisk::logLine(tavrisk::kErr, "after close from a thread"); }).join();
    // So must a line built from pieces.
    tavrisk::logPiece("dangling");
    tavrisk::logEnd();
}

// A failing device's line from one thread, broken by other lines.
void repeats() {
    for (int i = 0; i < 5; ++i)
        tavrisk::logLine(tavrisk::kNotice, "read audio stream failed");
    // A different line breaks the run of repeats.
    tavrisk::logLine(tavrisk::kInfo, "other");
    tavrisk::logLine(tavrisk::kNotice, "read audio stream failed");
    tavrisk::logLine(tavrisk::kNotice, "read audio stream failed");
    // The same text with -5 twice: a pair stays as written.
    tavrisk::logLine(tavrisk::kNotice, "read video stream failed, code: ", -5);
    tavrisk::logLine(tavrisk::kNotice, "read video stream failed, code: ", -5);
    tavrisk::logLine(tavrisk::kNotice, "read video stream failed, code: ", -11);
    // The same text from another thread is not a repeat of this one's.
    std::thread([] { tavrisk::logLine(tavrisk::kNotice, "read video stream failed, code: ", -11); }).join();
    for (int i = 0; i < 1000; ++i)
        tavrisk::logLine(tavrisk::kNotice, "read audio stream failed");
    // Closing writes the pending count of the final run.
    tavrisk::closeRunLog();
}

void single(const char* text) { tavrisk::logLine(tavrisk::kInfo, QString::fromUtf8(text)); }

}  // namespace

int main(int argc, char* argv[]) {
    // Too few arguments, like an unknown scenario, exit with 2.
    if (argc < 3)
        return 2;
    // Static, so the clock setClock points at lives until the program ends.
    static const FixedClock fixed;
    tavrisk::setClock(&fixed);
    // Set before any scenario logs, since the log file is placed in this directory.
    tavrisk::setDataDirectory(QString::fromUtf8(argv[1]));
    const QString scenario = QString::fromUtf8(argv[2]);
    if (scenario == "mixed")
        mixed();
    else if (scenario == "threads")
        threads();
    else if (scenario == "after-close")
        afterClose();
    else if (scenario == "repeats")
        repeats();
    else if (scenario == "single" && argc > 3)
        single(argv[3]);
    else
        return 2;
    // runScenario reads this printed path back.
    std::printf("%s\n", tavrisk::runLogPath().toUtf8().constData());
    return 0;
}
