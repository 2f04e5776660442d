// Where the watermark lands in real recordings of every kind of capture:
// two monitors of different sizes on a real X server (Xorg with the dummy
// driver), each painted its own colour, the primary left or right; a
// screen, the other screen, all screens and a region off the origin are
// recorded with a text and with a picture watermark, and a decoded frame is
// compared pixel by pixel with the picture expected.
#include "session_fake_view.h"

#include "PaintedWindows.h"
#include "RecordedPicture.h"
#include "RunLogText.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "base/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrisk {
namespace {

constexpr unsigned kLeftColour = 0x2040c0;
constexpr unsigned kRightColour = 0x20a040;
constexpr unsigned kBackground = 0x603010;  // the desktop where no monitor shows
constexpr unsigned kLogoColour = 0xff00ff;
const QSize kLogoSize(64, 32);
const QRect kLeftMonitor(0, 0, 640, 480);
const QRect kRightMonitor(640, 0, 480, 360);
const QRect kDesktop = kLeftMonitor | kRightMonitor;
constexpr int kTopPanel = 24;
// The pointer, which the pictures show, waits in the left monitor's far
// corner (the server keeps it on a monitor), away from every watermark.
const QPoint kPointer(639, 479);
const QRect kPointerArea(619, 459, 41, 41);  // the pointer's picture lies around it

// The monitors as RandR lists them, the primary first: the screen table the
// session is driven with.
QVector<QRect> monitorsFromRandr(const QString& display) {
    QVector<QRect> monitors;
    const QRegularExpression line(R"(^\s*\d+: \+(\*?)\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))",
                                  QRegularExpression::MultilineOption);
    auto found = line.globalMatch(test::xrandr(display, {"--listmonitors"}));
    while (found.hasNext()) {
        const auto m = found.next();
        const QRect rect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (m.captured(1) == "*")
            monitors.prepend(rect);
        else
            monitors.append(rect);
    }
    return monitors;
}

class WatermarkPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "watermark_placement_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        server = new test::ServiceScript("xorg-dummy.sh", "xorg-dummy");
        display = server->run("start", {"640x480", "480x360"}).at("DISPLAY");
        qputenv("DISPLAY", display.toLocal8Bit());
        windows = new test::PaintedWindows(display);
        windows->paintBackground(kBackground);
        windows->show(0, kLeftColour, kLeftMonitor);
        windows->show(1, kRightColour, kRightMonitor);
        test::movePointer(display, kPointer);
        setDataDirectory(test::makeScratchDir("watermark-data") + "/");
        // The filter names its font relative to the current directory, which
        // is the program's own directory when it runs.
        work = test::makeScratchDir("watermark-placement");
        QFile::link("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", work + "/msyh.ttc");
        QImage logo(kLogoSize, QImage::Format_RGB32);
        logo.fill(QColor(QRgb(kLogoColour)));
        logo.save(work + "/logo.png");
        previousDirectory = QDir::currentPath();
        QDir::setCurrent(work);
    }
    static void TearDownTestSuite() {
        QDir::setCurrent(previousDirectory);
        delete windows;
        delete server;
    }

    static inline test::ServiceScript* server = nullptr;
    static inline test::PaintedWindows* windows = nullptr;
    static inline QString display;
    static inline QString work;
    static inline QString previousDirectory;
};

enum class Capture { Primary, Other, AllScreens, AllScreensBelowTopPanel, Region, TinyRegion };
enum class Mark { Text, Picture };

struct Recorded {
    QRect captured;  // the desktop rectangle the picture shows
    test::RgbFrame frame;
    QString failure;
};

constexpr QRect kRegion(500, 100, 300, 240);  // across both monitors

Recorded record(const QVector<QRect>& monitors, Capture capture, Mark mark, const QString& path,
                const QRect& region = kRegion) {
    test::FakeSessionView view;
    RecordingSession session(view);
    view.session = &session;
    view.screens = monitors;
    test::changeSettings(session, [&](SessionSettings& s) {
        s.fileType = FileType::Mkv;
        s.audioDev = QString::fromUtf8("不录制声音");
        s.videoFrameRate = 10;
        s.waterMarkType = mark == Mark::Text ? WaterMarkType::Text : WaterMarkType::Picture;
        s.textWaterMark = "TK";
        s.picWaterMark = QDir::current().filePath("logo.png");
    });
    session.setOutputPath(path);
    Recorded result;
    const QRect tinyRegion(700, 150, 12, 12);  // far too small for the offsets
    switch (capture) {
    case Capture::Primary: result.captured = monitors[0]; session.recordScreen(0); break;
    case Capture::Other: result.captured = monitors[1]; session.recordScreen(1); break;
    case Capture::AllScreens:
        result.captured = view.allScreens = kDesktop;
        session.recordAllScreens();
        break;
    case Capture::AllScreensBelowTopPanel:
        result.captured = view.allScreens = kDesktop.adjusted(0, kTopPanel, 0, 0);
        session.recordAllScreens();
        break;
    case Capture::Region: result.captured = region.adjusted(2, 2, -2, -2); session.recordRegion(region); break;
    case Capture::TinyRegion:
        result.captured = tinyRegion.adjusted(2, 2, -2, -2);
        session.recordRegion(tinyRegion);
        break;
    }
    if (session.state() != SessionState::Recording) {
        result.failure = "did not record: " + view.boxes.value(0).second;
        return result;
    }
    test::spin(800);
    session.stopRecording();
    session.joinFinishingThreads();
    // A loaded machine may have written only a few frames.
    result.frame = test::decodedFrame(path, std::min(0.4, test::probeMedia(path).durationSec / 2));
    if (result.frame.isNull())
        result.failure = "no frame decoded from " + path;
    return result;
}

// The decoded frame shows the painted desktop (windows over kBackground, in
// desktop coordinates) as seen through the captured rectangle, and the mark
// in its place in the picture: the text 100 px from the left, its top 100 px
// above the bottom; the picture's right edge 60 px from the right, its top
// 60 px down.  A picture too small for that shows as much of the mark as
// fits, from its left and top edges.
void expectScreenAndMark(const Recorded& recorded, Mark mark, const std::vector<test::ColourLayer>& painted) {
    ASSERT_TRUE(recorded.failure.isEmpty()) << recorded.failure.toStdString();
    const QRect& shown = recorded.captured;
    ASSERT_EQ(QSize(recorded.frame.width, recorded.frame.height), shown.size());
    std::vector<test::ColourLayer> layers;
    for (const test::ColourLayer& window : painted)
        layers.push_back({window.rect.translated(-shown.topLeft()), window.rgb});
    const int width = shown.width(), height = shown.height();
    const QRect logo = QRect(std::max(0, width - 60 - kLogoSize.width()), std::clamp(height - kLogoSize.height(), 0, 60),
                             kLogoSize.width(), kLogoSize.height()) &
                       QRect(QPoint(0, 0), shown.size());
    const bool roomy = width >= 200 && height >= 100;
    QRect textBox;
    if (mark == Mark::Text)
        textBox = roomy ? QRect(96, height - 104, 64, 40) : QRect(QPoint(0, 0), shown.size());
    else
        layers.push_back({logo, kLogoColour});
    const test::PictureComparison seen = test::comparePicture(recorded.frame, kBackground, layers, textBox,
                                                              kPointerArea.translated(-shown.topLeft()));
    EXPECT_EQ(seen.wrong, 0) << seen.describe();
    if (mark == Mark::Text) {
        EXPECT_GE(seen.marked, roomy ? 60 : 4) << "no text where it belongs; " << seen.describe();
        return;
    }
    if (roomy)
        EXPECT_GT(seen.checked, width * height / 2) << seen.describe();
    const QRect found = test::colourBox(recorded.frame, kLogoColour);
    EXPECT_LE((found.topLeft() - logo.topLeft()).manhattanLength(), 1)
        << found.x() << "," << found.y() << " for " << logo.x() << "," << logo.y();
    EXPECT_LE((found.bottomRight() - logo.bottomRight()).manhattanLength(), 1) << found.width() << "x" << found.height();
}

TEST_F(WatermarkPlacement, MarkAndScreensShowWhereTheyBelongInEveryCapture) {
    const struct {
        const char* label;
        bool primaryRight;
    } layouts[] = {{"primary left", false}, {"primary right", true}};
    const struct {
        const char* label;
        Capture capture;
    } captures[] = {
        {"primary screen", Capture::Primary},
        {"other screen", Capture::Other},
        {"all screens", Capture::AllScreens},
        {"all screens below a top panel", Capture::AllScreensBelowTopPanel},
        {"region", Capture::Region},
        {"tiny region", Capture::TinyRegion},
    };
    int serial = 0;
    for (const auto& layout : layouts) {
        test::xrandr(display, {"--output", layout.primaryRight ? "DUMMY1" : "DUMMY0", "--primary"});
        const QVector<QRect> monitors = monitorsFromRandr(display);
        ASSERT_EQ(monitors.size(), 2);
        ASSERT_EQ(monitors[0], layout.primaryRight ? kRightMonitor : kLeftMonitor);
        for (const auto& c : captures)
            for (Mark mark : {Mark::Text, Mark::Picture}) {
                SCOPED_TRACE(std::string(layout.label) + ", " + c.label + (mark == Mark::Text ? ", text" : ", picture"));
                const QString path = work + QString("/capture%1.mkv").arg(++serial);
                expectScreenAndMark(record(monitors, c.capture, mark, path), mark,
                                    {{kLeftMonitor, kLeftColour}, {kRightMonitor, kRightColour}});
            }
    }
}

// A display without DAMAGE is read through FFmpeg's x11grab, which hands over
// the whole screen: the mark goes into the region cut out of it.
TEST_F(WatermarkPlacement, WholeScreenGrabberMarksTheRegionItCutsOut) {
    test::XDisplay plain(640, 480, {"-extension", "DAMAGE"});
    plain.exportToEnvironment();
    test::PaintedWindows windows(plain.name());
    windows.paintBackground(kBackground);
    const std::vector<test::ColourLayer> painted = {{{0, 0, 320, 480}, kLeftColour}, {{320, 0, 320, 480}, kRightColour}};
    for (const test::ColourLayer& window : painted)
        windows.show(int(window.rgb), window.rgb, window.rect);
    test::movePointer(plain.name(), kPointer);
    const int logged = test::logCount("screen input: x11grab");
    for (Mark mark : {Mark::Text, Mark::Picture}) {
        SCOPED_TRACE(mark == Mark::Text ? "text" : "picture");
        const QString path = work + (mark == Mark::Text ? "/x11grab-text.mkv" : "/x11grab-picture.mkv");
        expectScreenAndMark(record({QRect(0, 0, 640, 480)}, Capture::Region, mark, path, QRect(200, 100, 300, 240)),
                            mark, painted);
    }
    EXPECT_EQ(test::logCount("screen input: x11grab"), logged + 2)
        << "the display's own grabber was used";
}

}  // namespace
}  // namespace tavrisk
