// Command-line runs short of memory: whatever fails (a thread that cannot
// start, an encoder that refuses pictures, a device that cannot open), a
// run that exits with 0 made a whole recording, and one that did not says
// why and exits with 1.  Only a library that does not survive a failed
// allocation (the font engine the toolkit measures text with) may end it by
// a signal: then with its crash report, and with what was recorded readable.
#include "Instrumented.h"
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace tavrisk::test {
namespace {

constexpr int kRecordMs = 4000;
constexpr int kFrameRate = 15;

TEST_F(ProgramRuns, RunShortOfMemoryIsWholeOrSaysItIsNot) {
    if (!kAddressSpaceLimitsWork)
        GTEST_SKIP() << "a sanitizer build cannot start under an address-space limit";
    XDisplay moving(1920, 1080);
    moving.exportToEnvironment();
    moving.startMovingContent(1280, 720);
    // Address-space limits (KiB) from none, through ones that fail different
    // steps of the start or of the encoding, to one nothing can start under.
    const qint64 limitsKiB[] = {0, 700000, 600000, 500000, 450000, 400000, 350000, 300000};
    for (const qint64 limit : limitsKiB) {
        SCOPED_TRACE(limit);
        const QString id = "mem" + QString::number(limit);
        const QString file = videos + "/" + id + ".mkv";
        ProgramCopy recorder(id, sockets);
        recorder.setMemoryLimit(limit * 1024);
        recorder.start(recording(id) + QStringList{"-videoFrameRate", QString::number(kFrameRate)});
        waitUntil([&] { return !recorder.isRunning() || recorder.log().contains(gbk("-----开始录制-----")); },
                  15000);
        QThread::msleep(kRecordMs);
        ProgramCopy stopper(id + "-stop", sockets);
        stopper.run({"-stop", "-instanceId", id});
        ASSERT_TRUE(recorder.waitForExit(30000));
        const QByteArray err = recorder.standardError();
        if (recorder.crashed() && limit != 0) {
            EXPECT_FALSE(QDir(recorder.dataDirectory()).entryList({"*.dmp"}, QDir::Files).isEmpty())
                << "ended by a signal without a crash report";
            if (QFile::exists(file))
                EXPECT_TRUE(probeMedia(file).ok) << "what was recorded is unreadable";
            continue;
        }
        EXPECT_FALSE(recorder.crashed());
        if (limit == 0)
            EXPECT_EQ(recorder.exitCode(), 0) << err.toStdString();
        // The loader itself may find no room for the libraries (Qt 6 and
        // FFmpeg 7 map more than Qt 5 and FFmpeg 5.1): it says so itself.
        if (recorder.exitCode() == 127 && limit != 0) {
            EXPECT_TRUE(err.contains("error while loading shared libraries")) << err.toStdString();
            continue;
        }
        if (recorder.exitCode() != 0) {
            EXPECT_EQ(recorder.exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(err.contains("tavrisk: ")) << "a failed run must say why: " << err.toStdString();
            continue;
        }
        const MediaInfo info = probeMedia(file);
        ASSERT_TRUE(info.ok) << err.toStdString();
        EXPECT_GT(info.videoFrames, kFrameRate * kRecordMs / 1000 / 2) << err.toStdString();
        QFile report(file + ".log.txt");
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        EXPECT_FALSE(report.readAll().contains("警告")) << err.toStdString();
    }
}

}  // namespace
}  // namespace tavrisk::test
