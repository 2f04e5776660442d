// A region recording started from the region overlay, on a real X display
// with real mouse input: the border frames the region while it records,
// stands still while paused, goes away on stop, and the file holds exactly
// the region.
#include "LoopedInput.h"
#include "TestServices.h"
#include "WidgetTests.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "tools/AreaWindow.h"
#include "tools/SelectedRec.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace tavrisk {
namespace {

using test::spinEventsFor;
using test::spinEventsUntil;

// Both tests share one X display and one QApplication for the whole suite; the helpers find the
// region overlay among the top-level widgets and drive the real pointer and keyboard through
// xdotool.
class RegionRecordingTest : public ::testing::Test {
protected:
    // The display is exported and the platform chosen before the QApplication is constructed,
    // because the application reads them then; argc and argv are static because QApplication keeps
    // referring to them for as long as it lives.
    static void SetUpTestSuite() {
        display = new test::XDisplay(800, 600);
        display->exportToEnvironment();
        display->startMovingContent(320, 240, 15);
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "ui_region_recording_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("region-recording-data") + "/");
    }
    // The application goes before the display it is connected to.
    static void TearDownTestSuite() {
        delete application;
        delete display;
    }

    // Counts every top-level AreaWindow, shown or not, so a second overlay opened by mistake still
    // shows up in the count.
    static std::vector<AreaWindow*> overlays() {
        std::vector<AreaWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* overlay = qobject_cast<AreaWindow*>(w))
                found.push_back(overlay);
        return found;
    }
    // Waits for exactly one exposed overlay, then 100 ms more for it to settle before input
    // arrives; the wait's own result is ignored, so a timeout or a second overlay comes back as
    // null.
    static AreaWindow* openedOverlay() {
        spinEventsUntil([] { return overlays().size() == 1 && overlays()[0]->windowHandle() &&
                              overlays()[0]->windowHandle()->isExposed(); });
        spinEventsFor(100);
        return overlays().size() == 1 ? overlays()[0] : nullptr;
    }
    bool input(const QStringList& args) { return test::runXdotool(display->name(), args); }
    // Moves the pointer to p and runs the further commands in the same xdotool call, so the events
    // reach the server in that order.
    bool at(QPoint p, const QStringList& then) {
        return input(QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())} + then);
    }

    static inline test::XDisplay* display = nullptr;
    static inline QApplication* application = nullptr;
};

TEST_F(RegionRecordingTest, BorderFramesTheRecordedRegion) {
    const QString outDir = test::makeScratchDir("region-recording") + "/";
    RecordConfig config;
    config.outDir = outDir;
    MainWindow window(config);
    SelectedRec* frame = window.regionFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisible());

    window.openRegionOverlay(false, true, true);
    QPointer<AreaWindow> overlay = openedOverlay();
    ASSERT_NE(overlay, nullptr);
    window.openRegionOverlay(true, false, false);  // ignored while one is open
    spinEventsFor(200);
    EXPECT_EQ(overlays().size(), 1u);
    EXPECT_TRUE(window.isRegionOverlayOpen());

    // Both corners are inclusive: 419 - 100 + 1 = 320 and 359 - 120 + 1 = 240. The drag passes
    // through 300,300 before the far corner, so the overlay sees motion while the button is held.
    const QRect region(QPoint(100, 120), QPoint(419, 359));  // 320 x 240
    ASSERT_TRUE(at(region.topLeft(), {"mousedown", "1", "mousemove", "300", "300", "mousemove",
                                      QString::number(region.right()),
                                      QString::number(region.bottom()), "mouseup", "1"}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    QPushButton* record = overlay->tools()->button(AreaTools::Record);
    ASSERT_TRUE(record->isVisible());
    // On this single display, the toolkit's global coordinates are used as the server's, unlike
    // the device mapping in the monitors test.
    ASSERT_TRUE(at(record->mapToGlobal(record->rect().center()), {"click", "1"}));
    // Record closes and deletes the overlay, and the QPointer then reads null.
    ASSERT_TRUE(spinEventsUntil([&] { return overlay.isNull(); }));
    EXPECT_FALSE(window.isRegionOverlayOpen());

    RecordingSession& session = window.recordingSession();
    ASSERT_EQ(session.state(), SessionState::Recording);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->border()->geometry(), region);
    EXPECT_TRUE(frame->isBlinking());

    // While it records, the overlay offers neither recording nor scrolling.
    window.openRegionOverlay(false, true, true);
    QPointer<AreaWindow> busy = openedOverlay();
    ASSERT_NE(busy, nullptr);
    // Only one item is left in the toolbar's layout.
    EXPECT_EQ(busy->tools()->layout()->count(), 1);
    // Escape only closes the overlay; the recording goes on.
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return busy.isNull(); }));

    // The window picker of a scroll takes the border away for a moment.
    window.hideRegionBorderForPicker();
    EXPECT_FALSE(frame->isVisible());
    window.showRegionBorderAfterPicker();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->border()->geometry(), region);

    // While paused, the border stays up but stops blinking and takes the blue style; resuming
    // brings the blinking back.
    spinEventsFor(1500);
    session.pauseRecording();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isBlinking());
    EXPECT_EQ(frame->border()->styleSheet(), QString::fromLatin1(kSelectedRecBlueStyle));
    session.resumeRecording();
    EXPECT_TRUE(frame->isBlinking());
    spinEventsFor(1500);
    session.stopRecording();
    EXPECT_FALSE(frame->isVisible());
    // After stop, a request to show the border again must not bring it back.
    window.showRegionBorderAfterPicker();  // nothing is recorded any more
    EXPECT_FALSE(frame->isVisible());
    // The file is waited for before the finishing threads are joined, then the directory is listed
    // again for the checks.
    spinEventsUntil([&] { return !QDir(outDir).entryList({"*.mkv"}, QDir::Files).isEmpty(); });
    session.joinFinishingThreads();

    const QStringList files = QDir(outDir).entryList({"*.mkv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const test::MediaInfo info = test::probeMedia(outDir + files.first());
    ASSERT_TRUE(info.ok);
    // The border's own pixels stay outside the picture: two pixels in on every side.
    EXPECT_EQ(info.width, region.width() - 4);
    // 320 x 240 becomes 316 x 236.
    EXPECT_EQ(info.height, region.height() - 4);
    EXPECT_GT(info.videoFrames, 0);
}

// A region is a start like any other: stored values out of range are reset,
// with their messages, before anything reaches the encoder.
TEST_F(RegionRecordingTest, StoredRangesAreCheckedAtARegionStart) {
    // A frame rate of 60 and a quality of 0 are outside the stored ranges; the messages say they
    // are put back to 15 and 20.
    const QString outDir = test::makeScratchDir("region-ranges") + "/";
    RecordConfig config;
    config.outDir = outDir;
    config.videoFrameRate = 60;
    config.videoQuality = 0;
    MainWindow window(config);
    // Collects each message box shown while it lives, as title and text joined by a bar, so that
    // the start is not held up by them.
    test::MessageBoxAnswerer answerer;
    // Starts straight from a rectangle, with no overlay or mouse.
    window.recordSelectedRegion(QRect(QPoint(100, 120), QPoint(419, 359)));
    RecordingSession& session = window.recordingSession();
    ASSERT_EQ(session.state(), SessionState::Recording) << answerer.seen.join('\n').toStdString();
    EXPECT_EQ(answerer.seen, QStringList({QString::fromUtf8("错误|视频帧率设置太大或者太小,已经还原成默认值15"),
                                          QString::fromUtf8("错误|视频质量设置太大或者太小,已经还原成默认值20")}));
    EXPECT_EQ(session.settings().videoQuality, 20);
    // Records for 2.5 s so the rate can be measured from the file.
    spinEventsFor(2500);
    session.stopRecording();
    session.joinFinishingThreads();
    const QStringList files = QDir(outDir).entryList({"*.mkv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const test::MediaInfo info = test::probeMedia(outDir + files.first());
    ASSERT_TRUE(info.ok);
    // A rate near 15, not 60, shows the reset value reached the encoder.
    EXPECT_NEAR(info.videoFps, 15.0, 0.5);
}

}  // namespace
}  // namespace tavrisk
