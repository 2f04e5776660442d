// A monitor switched off while it is being recorded, on a real X server with
// two monitors (Xorg with the dummy driver): the recording goes on with the
// last picture standing in, the user is told, and the report keeps the
// interval; once the monitor is back its live picture is recorded again.
#include "session_fake_view.h"

#include "PaintedWindows.h"
#include "ShiftedClock.h"
#include "RecordedPicture.h"
#include "TestServices.h"
#include "base/DataDirectory.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QRect kLeftMonitor(0, 0, 640, 480);
const QRect kRightMonitor(640, 0, 480, 360);
constexpr unsigned kBefore = 0x2040c0;
constexpr unsigned kAfter = 0x20a040;  // painted while the monitor is off

bool showsColour(const test::RgbFrame& frame, unsigned rgb) {
    return !frame.isNull() && !test::colourBox(frame, rgb, QRect(100, 100, 280, 160)).isEmpty();
}

TEST(AreaOffScreen, MonitorSwitchedOffIsBridgedAndReported) {
    static int argc = 1;
    static char name[] = "area_off_screen_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"640x480", "480x360"}).at("DISPLAY");
    qputenv("DISPLAY", display.toLocal8Bit());
    setDataDirectory(test::makeScratchDir("area-off-data") + "/");
    test::PaintedWindows windows(display);
    windows.show(0, kBefore, kRightMonitor);
    const QString video = test::makeScratchDir("area-off") + "/off.mkv";

    test::FakeSessionView view;
    RecordingSession session(view);
    view.session = &session;
    view.screens = {kLeftMonitor, kRightMonitor};
    test::changeSettings(session, [&](SessionSettings& s) {
        s.fileType = FileType::Mkv;
        s.audioDev = QString::fromUtf8("不录制声音");
        s.videoFrameRate = 10;
    });
    session.setOutputPath(video);
    session.recordScreen(1);
    ASSERT_EQ(session.state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
    test::spin(1500);
    test::xrandr(display, {"--output", "DUMMY1", "--off"});
    ASSERT_TRUE(test::spinUntil([&] { return !view.trayMessages.isEmpty(); }, 5000)) << "nobody was told";
    EXPECT_TRUE(view.trayMessages.last().second.contains(QString::fromUtf8("不在屏幕上")))
        << view.trayMessages.last().second.toStdString();
    windows.show(1, kAfter, kRightMonitor);
    test::spin(1500);
    test::xrandr(display, {"--fb", "1120x480", "--output", "DUMMY1", "--mode", "480x360_tavrisk", "--pos", "640x0"});
    test::spin(1500);
    session.stopRecording();
    session.joinFinishingThreads();

    // One file, as long as the recording: nothing restarted, nothing cut.
    const test::MediaInfo info = test::probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_GT(info.durationSec, 3.5);
    // While off: the picture from before stands still; back on: live again.
    EXPECT_TRUE(showsColour(test::decodedFrame(video, 2.5), kBefore));
    EXPECT_TRUE(showsColour(test::decodedFrame(video, info.durationSec - 0.3), kAfter));
    QFile report(video + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_EQ(text.count(QString::fromUtf8("录制区域不在屏幕上")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("生成视频文件总数：1 ,"))) << text.toStdString();
}

}  // namespace
}  // namespace tavrisk
