// A monitor switched off in the middle of a layout, on a real X server with
// three monitors side by side (Xorg with the dummy driver): the screen keeps
// its size, so the area can still be grabbed, but part of it is on no lit
// monitor.  The recording goes on with what the display holds there, the
// user is told, the run log and the report keep the interval; an area on
// another monitor notes nothing, and once the monitor is back all goes on.
#include "session_fake_view.h"

#include "PaintedWindows.h"
#include "RecordedPicture.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QRect kWholeScreen(0, 0, 1920, 480);
const QStringList kMiddleBack{"--output", "DUMMY1", "--mode", "640x480_tavrisk", "--pos", "640x0"};
constexpr unsigned kBefore = 0x2040c0;
constexpr unsigned kWhileDark = 0x20a040;  // painted while the middle monitor is off
constexpr unsigned kAfter = 0xc08020;      // painted once it is back

const char* const kUnlitNote = "不在亮着的显示器上";
const char* const kLogDark = "录制区域有一部分不在亮着的显示器上";
const char* const kLogLitAgain = "录制区域又都在亮着的显示器上";

struct Case {
    const char* name;
    int screen;         // recorded monitor, or -1 for `region`
    QRect region;
    bool noted;         // part of the area was on the middle monitor
};

const Case kCases[] = {
    {"middle monitor", 1, {}, true},
    {"region across the left edge of the middle monitor", -1, QRect(320, 40, 640, 400), true},
    {"right monitor", 2, {}, false},
};

int occurrences(const QByteArray& text, const char* fixed) { return text.count(gbkText(fixed)); }

QByteArray runLog() {
    QFile log(runLogPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

bool shows(const QString& video, double seconds, unsigned rgb) {
    const test::RgbFrame frame = test::decodedFrame(video, seconds);
    return !frame.isNull() && test::colourBox(frame, rgb).width() > 200;
}

TEST(MonitorDark, SwitchedOffMidLayoutIsRecordedToldAndReported) {
    static int argc = 1;
    static char name[] = "monitor_dark_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"640x480", "640x480", "640x480"}).at("DISPLAY");
    qputenv("DISPLAY", display.toLocal8Bit());
    setDataDirectory(test::makeScratchDir("monitor-dark-data") + "/");
    const QString folder = test::makeScratchDir("monitor-dark");
    test::PaintedWindows windows(display);

    int number = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        windows.hide(1);
        windows.hide(2);
        windows.show(0, kBefore, kWholeScreen);
        const QString video = folder + QString("/dark%1.mkv").arg(++number);
        test::FakeSessionView view;
        RecordingSession session(view);
        view.session = &session;
        view.screens = {QRect(0, 0, 640, 480), QRect(640, 0, 640, 480), QRect(1280, 0, 640, 480)};
        test::changeSettings(session, [&](SessionSettings& s) {
            s.fileType = FileType::Mkv;
            s.audioDev = QString::fromUtf8("不录制声音");
            s.videoFrameRate = 10;
        });
        session.setOutputPath(video);
        const QByteArray logBefore = runLog();
        QElapsedTimer clock;
        clock.start();
        if (c.screen >= 0)
            session.recordScreen(unsigned(c.screen));
        else
            session.recordRegion(c.region);
        ASSERT_EQ(session.state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
        test::spin(1500);
        test::xrandr(display, {"--output", "DUMMY1", "--off"});
        const QString layout = test::xrandr(display, {"--query"});
        ASSERT_TRUE(layout.contains("current 1920 x 480")) << "the screen changed its size:\n"
                                                           << layout.toStdString();
        if (c.noted) {
            ASSERT_TRUE(test::spinUntil([&] { return !view.trayMessages.isEmpty(); }, 5000)) << "nobody was told";
        }
        windows.show(1, kWhileDark, kWholeScreen);
        const double darkAt = clock.elapsed() / 1000.0;
        test::spin(1500);
        test::xrandr(display, kMiddleBack);
        test::spin(700);
        windows.show(2, kAfter, kWholeScreen);
        test::spin(1500);
        session.stopRecording();
        session.joinFinishingThreads();

        if (c.noted) {
            ASSERT_EQ(view.trayMessages.size(), 1);
            EXPECT_TRUE(view.trayMessages[0].second.contains(QString::fromUtf8("显示器已关闭")))
                << view.trayMessages[0].second.toStdString();
        } else {
            EXPECT_TRUE(view.trayMessages.isEmpty()) << view.trayMessages.value(0).second.toStdString();
        }
        // One file as long as the recording, and live all through: what the
        // display held while the monitor was dark is in it, not a still.
        const test::MediaInfo info = test::probeMedia(video);
        ASSERT_TRUE(info.ok);
        EXPECT_GT(info.durationSec, 4.5);
        EXPECT_TRUE(shows(video, 1.0, kBefore));
        EXPECT_TRUE(shows(video, darkAt + 0.8, kWhileDark));
        EXPECT_TRUE(shows(video, info.durationSec - 0.3, kAfter));

        QFile report(video + ".log.txt");
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_EQ(text.count(QString::fromUtf8(kUnlitNote)), c.noted ? 1 : 0) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8("静止"))) << text.toStdString();
        const QByteArray log = runLog().mid(logBefore.size());
        EXPECT_EQ(occurrences(log, kLogDark), c.noted ? 1 : 0) << log.toStdString();
        EXPECT_EQ(occurrences(log, kLogLitAgain), c.noted ? 1 : 0) << log.toStdString();
    }
}

}  // namespace
}  // namespace tavrisk
