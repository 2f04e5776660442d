// A region picked with the real mouse on the region overlay, on two monitors
// of different sizes with the primary one on the right (Xorg with the dummy
// driver), with the toolkit at the scale TAVRISK_TEST_SCALE names (ctest runs
// it at 1 and at 2): the recording, the saved screenshot and the clipboard
// hold exactly the painted area the mouse went round, in device pixels.
#include "LoopedInput.h"
#include "PaintedWindows.h"
#include "TestServices.h"
#include "XInput.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "tools/AreaWindow.h"
#include "tools/ChooseSubWin.h"
#include "tools/SelectedRec.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <cstdlib>

namespace tavrisk {
namespace {

using test::spinEventsFor;
using test::spinEventsUntil;

const QRect kLeftMonitor(0, 0, 1280, 1024);
const QRect kPrimaryMonitor(1280, 0, 1920, 1080);
// On the primary monitor, away from its top where the bar would open.
const QRect kPainted(1580, 200, 400, 300);
constexpr unsigned kPaintedColour = 0x30c040;

bool near(QRgb got, unsigned want) {
    return std::abs(qRed(got) - int(want >> 16 & 0xff)) <= 12 && std::abs(qGreen(got) - int(want >> 8 & 0xff)) <= 12 &&
           std::abs(qBlue(got) - int(want & 0xff)) <= 12;
}

// Every sampled pixel, edges included, is the painted colour.
void expectPainted(const QImage& image, const char* what) {
    ASSERT_FALSE(image.isNull()) << what;
    const int w = image.width() - 1, h = image.height() - 1;
    for (const QPoint p : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(w / 2, h / 2)})
        EXPECT_TRUE(near(image.pixel(p), kPaintedColour))
            << what << " at " << p.x() << "," << p.y() << ": " << std::hex << image.pixel(p);
}

class RegionCaptureMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new test::ServiceScript("xorg-dummy.sh", "xorg-dummy");
        displayName = server->run("start", {"--primary=1", "1280x1024", "1920x1080"}).at("DISPLAY");
        painted = new test::PaintedWindows(displayName);
        painted->show(0, 0x404040, kPrimaryMonitor);
        painted->show(1, 0x2030a0, kLeftMonitor);
        painted->show(2, kPaintedColour, kPainted);
        qputenv("DISPLAY", displayName.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        const QByteArray scale = qgetenv("TAVRISK_TEST_SCALE");
        qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? QByteArray("2") : scale);
        static int argc = 1;
        static char name[] = "ui_region_capture_monitors_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("region-monitors-data") + "/");
    }
    static void TearDownTestSuite() {
        delete application;
        delete painted;
        delete server;
    }

    static AreaWindow* openedOverlay() {
        auto overlays = [] {
            std::vector<AreaWindow*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* overlay = qobject_cast<AreaWindow*>(w))
                    found.push_back(overlay);
            return found;
        };
        spinEventsUntil([&] {
            return overlays().size() == 1 && overlays()[0]->windowHandle() && overlays()[0]->windowHandle()->isExposed();
        });
        spinEventsFor(100);
        return overlays().size() == 1 ? overlays()[0] : nullptr;
    }
    // Goes round the painted area with the mouse (device pixels, as the
    // server counts them) and returns the overlay with its selection.  A
    // toolkit scaled by s sees the mouse in steps of s device pixels: the
    // last step of the area starts s - 1 pixels before its edge.
    static QPointer<AreaWindow> selectPainted(MainWindow& window, bool screenshot) {
        return selectArea(window, screenshot, kPainted);
    }
    static QPointer<AreaWindow> selectArea(MainWindow& window, bool screenshot, const QRect& area) {
        window.openRegionOverlay(screenshot, !screenshot, !screenshot);
        QPointer<AreaWindow> overlay = openedOverlay();
        if (!overlay)
            return nullptr;
        const int step = int(overlay->devicePixelRatioF());
        const QPoint from = area.topLeft(), to = area.bottomRight() - QPoint(step - 1, step - 1);
        input({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "mousemove",
               QString::number(to.x() - 50), QString::number(to.y() - 50), "mousemove", QString::number(to.x()),
               QString::number(to.y()), "mouseup", "1"});
        spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; });
        return overlay;
    }
    static bool input(const QStringList& args) { return test::runXdotool(displayName, args); }
    // A button of the overlay, clicked where the server shows it: the
    // overlay's own mapping gives its device pixels.  (The toolkit's global
    // coordinates differ by version for a window over two monitors: Qt 5
    // counts them from the window's corner, Qt 6 from each monitor's.)
    static void click(const AreaWindow& overlay, QPushButton* button) {
        const QPoint centre = overlay.pixels().toDevice(button->mapTo(&overlay, button->rect().center()));
        input({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    }

    static inline test::ServiceScript* server = nullptr;
    static inline test::PaintedWindows* painted = nullptr;
    static inline QString displayName;
    static inline QApplication* application = nullptr;
};

TEST_F(RegionCaptureMonitors, RecordingHoldsTheRegionInDevicePixels) {
    const QString outDir = test::makeScratchDir("region-monitors-recording") + "/";
    RecordConfig config;
    config.outDir = outDir;
    MainWindow window(config);
    QPointer<AreaWindow> overlay = selectPainted(window, false);
    ASSERT_NE(overlay, nullptr);
    // One window over both monitors, whatever the scale.
    EXPECT_EQ(test::windowGeometry(displayName, overlay->winId()), kLeftMonitor.united(kPrimaryMonitor));
    ASSERT_EQ(overlay->state(), AreaWindow::SelectDrawn);
    EXPECT_EQ(overlay->currentSelection(), kPainted);
    click(*overlay, overlay->tools()->button(AreaTools::Record));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay.isNull(); }));

    RecordingSession& session = window.recordingSession();
    ASSERT_EQ(session.state(), SessionState::Recording);
    SelectedRec* frame = window.regionFrame();
    EXPECT_EQ(frame->pixels().toDevice(frame->border()->geometry()), kPainted);
    spinEventsFor(1500);
    session.stopRecording();
    spinEventsUntil([&] { return !QDir(outDir).entryList({"*.mkv"}, QDir::Files).isEmpty(); });
    session.joinFinishingThreads();

    const QStringList files = QDir(outDir).entryList({"*.mkv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = outDir + files.first();
    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(QSize(info.width, info.height), kPainted.size() - QSize(4, 4));
    QByteArray rgb;
    test::runProgram("ffmpeg", {"-nostdin", "-loglevel", "error", "-ss", QString::number(info.durationSec / 2), "-i",
                                file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb32", "-"},
                     &rgb);
    ASSERT_EQ(rgb.size(), info.width * info.height * 4);
    const QImage picture(reinterpret_cast<const uchar*>(rgb.constData()), info.width, info.height, QImage::Format_RGB32);
    expectPainted(picture.copy(), "recording");
}

TEST_F(RegionCaptureMonitors, ScreenshotAndClipboardHoldTheRegionInDevicePixels) {
    const QString outDir = test::makeScratchDir("region-monitors-shots") + "/";
    RecordConfig config;
    config.outDir = outDir;
    MainWindow window(config);

    QPointer<AreaWindow> overlay = selectPainted(window, true);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->state(), AreaWindow::SelectDrawn);
    click(*overlay, overlay->tools()->button(AreaTools::Save));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay.isNull(); }));
    const QStringList shots = QDir(outDir).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(shots.size(), 1);
    const QImage saved(outDir + shots.first());
    EXPECT_EQ(saved.size(), kPainted.size());
    expectPainted(saved, "saved screenshot");

    overlay = selectPainted(window, true);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(input({"key", "Return"}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay.isNull(); }));
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), kPainted.size());
    expectPainted(copied, "clipboard");
}

// Near the foot of the left monitor, which ends above the primary one's
// foot, the toolbar goes above the selection: below it would be off every
// monitor.
TEST_F(RegionCaptureMonitors, ToolbarStaysOnTheSelectionsMonitor) {
    RecordConfig config;
    config.outDir = test::makeScratchDir("region-monitors-toolbar") + "/";
    MainWindow window(config);
    // Ending 35 logical pixels above that foot: too little for the toolbar.
    const int scale = qgetenv("TAVRISK_TEST_SCALE").isEmpty() ? 2 : qgetenv("TAVRISK_TEST_SCALE").toInt();
    const QRect area(300, kLeftMonitor.bottom() + 1 - 35 * scale - 40, 400, 40);
    QPointer<AreaWindow> overlay = selectArea(window, true, area);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->state(), AreaWindow::SelectDrawn);
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->tools()->isVisible(); }));
    const QRect toolbar = overlay->pixels().toDevice(overlay->tools()->geometry());
    EXPECT_TRUE(kLeftMonitor.contains(toolbar))
        << "toolbar at " << toolbar.x() << "," << toolbar.y() << " " << toolbar.width() << "x" << toolbar.height();
    EXPECT_LT(toolbar.bottom(), area.top());
    ASSERT_TRUE(input({"key", "Escape"}));
    EXPECT_TRUE(spinEventsUntil([&] { return overlay.isNull(); }));
}

TEST_F(RegionCaptureMonitors, WindowPickerCoversBothMonitorsAndPicksInDevicePixels) {
    QPointer<ChooseSubWin> picker = new ChooseSubWin();
    ASSERT_TRUE(spinEventsUntil([&] { return picker->windowHandle() && picker->windowHandle()->isExposed(); }));
    EXPECT_EQ(test::windowGeometry(displayName, picker->winId()), kLeftMonitor.united(kPrimaryMonitor));
    const QPoint inside = kPainted.center();
    ASSERT_TRUE(input({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "mousemove",
                       QString::number(inside.x() + 4), QString::number(inside.y() + 4)}));
    EXPECT_TRUE(spinEventsUntil([&] { return picker->hoveredRect() == kPainted; })) << picker->hoveredRect().x();
    ASSERT_TRUE(input({"key", "Escape"}));
    EXPECT_TRUE(spinEventsUntil([&] { return picker.isNull(); }));
}

}  // namespace
}  // namespace tavrisk
