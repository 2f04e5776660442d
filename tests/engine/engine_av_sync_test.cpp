// Sound and picture together, measured from outside: a window flashes at the
// instant the sound server plays a beep, the screen and the sink's monitor
// are recorded, and each beep is paired with its flash in the file.
#include "Instrumented.h"
#include "RunLogText.h"
#include "ScreenRecording.h"
#include "TestServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <iostream>
#include <thread>

namespace tavrisk {
namespace {

using namespace std::chrono_literals;

// The flashes come every 1.005 s, so over the run they fall on every part of
// the frame grid: a flash shows in the first picture grabbed after it, between
// no time and a frame late, half a frame on average.
constexpr int kFrameRate = 30;
constexpr int kPeriodMs = 1005;

double field(const QString& text, const QString& name) {
    const QRegularExpressionMatch m = QRegularExpression(name + "=(-?[0-9.]+)").match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
}

TEST(AvSync, EachBeepIsInTheFileWithinAFrameOfItsFlash) {
    test::useScratchDataDirectory("engine-av-sync");
    test::XDisplay display(640, 480);
    display.exportToEnvironment();
    test::SoundServer sound;
    sound.exportToEnvironment();

    QProcess player;
    player.start(TAVRISK_FLASH_BEEP, {"160", "120", "320", "240", QString::number(kPeriodMs)});
    ASSERT_TRUE(player.waitForReadyRead(10000)) << player.readAllStandardError().toStdString();
    ASSERT_EQ(player.readLine().trimmed(), "ready");

    const QString file = test::makeScratchDir("engine-av-sync-files") + "/sync.mkv";
    {
        test::ScreenRecording recording(640, 480, 0, 0, kFrameRate);
        ASSERT_EQ(recording.videoOpened, 0);
        ASSERT_EQ(recording.audioOpened, 0);
        ASSERT_EQ(recording.start(QFile::encodeName(file), "", OutputMode::File), 0);
        std::this_thread::sleep_for(9s);
    }
    player.kill();
    player.waitForFinished();

    QByteArray out;
    ASSERT_EQ(test::runProgram("python3", {TAVRISK_AVSYNC_ANALYSE, file, "160:120:240:180"}, &out), 0);
    const QString result = QString::fromUtf8(out);
    std::cout << result.toStdString();
    EXPECT_GE(field(result, "count"), 6) << result.toStdString();
    // Beep minus flash: the picture's own lag of 0 to 1 frame makes it about
    // -17 ms; a picture taken a frame late for its slot made it about -50.
    const double frameMs = 1000.0 / kFrameRate;
    const double offset = field(result, "offset_ms");
    EXPECT_GT(offset, -frameMs * 1.15 * test::kSlowdown) << result.toStdString();
    EXPECT_LT(offset, 10.0 * test::kSlowdown) << result.toStdString();
}

}  // namespace
}  // namespace tavrisk
