// Scroll recording on a real X display against a real scrollable window (the
// scroll_document program): a region scroll recording reaches the bottom and
// ends its recording; a window scroll falls back to typed keys and to the
// wheel and ends a running recording but not a paused one; Esc ends the
// scrolling early and leaves the recording running; a window that never
// changes ends within nine unchanged checks.
#include "ShiftedClock.h"
#include "TestServices.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "platform/WindowUnderCursor.h"
#include "session/RecordingSession.h"
#include "tools/ScrollAutomation.h"
#include "tools/UserTips.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace tavrisk {
namespace {

using test::spin;
using test::spinUntil;

// The document program on the test display; collects what it prints.
class Document {
public:
    // Starts the scroll_document program with the given arguments and with QT_QPA_PLATFORM forced
    // to xcb in its own environment, so its window opens on the test display that window picking
    // and screen capture look at; nothing is read here, since output() collects what it prints
    // later.
    explicit Document(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(env);
        process_.start(SCROLL_DOCUMENT_PATH, args);
    }
    // Kills the program and waits up to 5 s for it to exit before the next test puts the cursor on
    // a document of its own.
    ~Document() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // waitForReadyRead(0) lets QProcess take in whatever has arrived without blocking. The new
    // bytes are appended to output_, so says(), waitFor() and offsetLines() search everything
    // printed since the start, not only the latest chunk.
    QString output() {
        process_.waitForReadyRead(0);
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }
    bool says(const QString& text) { return output().contains(text); }
    bool waitFor(const QString& text, int ms) {
        return spinUntil([&] { return says(text); }, ms);
    }
    // Counts every "offset " printed so far. Two counts taken at different moments tell whether
    // the document moved in between, as the Esc test checks.
    int offsetLines() { return output().count("offset "); }

private:
    QProcess process_;
    QString output_;
};

class ScrollRecording : public ::testing::Test {
protected:
    // Runs once for all tests: one 1024x768 X display and one QApplication. The display is
    // exported before the application is made, because the xcb platform connects when QApplication
    // is constructed. argc and argv are static because QApplication keeps referring to them for
    // its whole life.
    static void SetUpTestSuite() {
        display = new test::XDisplay(1024, 768);
        display->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");  // the real display, not the off-screen one tests default to
        static int argc = 1;
        static char name[] = "ui_scroll_recording_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("scroll-data") + "/");
    }
    // The application is deleted before the display it is connected to, in the reverse of the
    // order they were made. Both pointers are reset so no later code reaches a freed object.
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        delete display;
        display = nullptr;
    }

    // Each test gets its own scratch output folder, so the file a test probes is the one it
    // recorded, and a new MainWindow built from that config.
    void SetUp() override {
        dir = test::makeScratchDir("scroll");
        RecordConfig config;
        config.outDir = dir + "/";
        config.audioDev = QString();  // no sound: the picture is what is tested
        window = std::make_unique<MainWindow>(config);
    }
    // A test that ends with the recording still running has it stopped here. The session's
    // finishing threads are joined before the window that hands out the session is reset.
    void TearDown() override {
        if (isRunning(session().state()))
            session().stopRecording();
        session().joinFinishingThreads();
        window.reset();
    }

    RecordingSession& session() { return window->recordingSession(); }

    // Starts the document and finds its window the way the overlay does: the
    // window under the cursor put on it.
    WindowHit open(Document& document) {
        // Waits up to 15 s for the document to print its "window " line, then puts the pointer at
        // (300, 250), inside the expected rectangle (x 100 to 520, y 120 to 420). The hit must
        // name the same window id the document printed. With no hit an empty WindowHit comes back,
        // and every caller then asserts a nonzero window.
        EXPECT_TRUE(document.waitFor("window ", 15000)) << document.output().toStdString();
        test::runProgram("xdotool", {"mousemove", "300", "250"});
        const std::optional<WindowHit> hit = windowUnderCursor({});
        EXPECT_TRUE(hit.has_value());
        if (!hit)
            return {};
        EXPECT_TRUE(document.says(QString("window %1").arg(hit->window))) << document.output().toStdString();
        EXPECT_EQ(hit->rect, QRect(100, 120, 420, 300));
        return *hit;
    }

    // True once isScrolling() turns false within ms; false means the scroll was still going at the
    // deadline.
    bool waitForScrollEnd(int ms) {
        return spinUntil([&] { return !window->isScrolling(); }, ms);
    }

    // Shared by every test of the suite: made in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline test::XDisplay* display = nullptr;
    static inline QApplication* application = nullptr;
    QString dir;
    std::unique_ptr<MainWindow> window;
};

// Thirty lines in a 300-pixel-high window leave something to scroll. The region scroll recording
// must stop its own recording once it reaches the bottom, and it must remove its tip strip.
TEST_F(ScrollRecording, RegionScrollReachesTheBottomAndEndsItsRecording) {
    Document document({"--lines", "30"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);

    // The region scroll starts the recording itself, so the session is Recording straight away and
    // its output path can be read before the scroll ends.
    window->startRegionScrollRecording(hit.rect, hit.window);
    ASSERT_EQ(session().state(), SessionState::Recording);
    const QString file = session().outputPath();
    ASSERT_TRUE(window->isScrolling());
    const UserTips* tips = window->scrollAutomation().tipWindow();
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->geometry(), QRect(0, 768 - 60, 1024, 60));  // clear of the scrolled window

    // 90 s bounds the whole scroll, including the unchanged checks at the bottom; if it runs out,
    // the document's output is printed.
    ASSERT_TRUE(waitForScrollEnd(90000)) << document.output().toStdString();
    EXPECT_TRUE(document.says("bottom")) << document.output().toStdString();
    EXPECT_TRUE(document.says("by sent")) << "the window takes sent keys: the first way must do";
    EXPECT_EQ(session().state(), SessionState::Stopped);
    EXPECT_EQ(window->scrollAutomation().tipWindow(), nullptr);
    // Messages is the phase found both after reaching the bottom and after Esc, so a finished
    // scroll returns to it whichever way it ended.
    EXPECT_EQ(window->scrollAutomation().phase(), ScrollPhase::Messages);

    session().joinFinishingThreads();
    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok);
    EXPECT_GE(info.durationSec, 10.0);  // eighteen lines at one a step, then the checks at the bottom
    // The video has the region's size, 420 by 300, not the screen's 1024 by 768, within 8 pixels
    // either way.
    EXPECT_NEAR(info.width, 420, 8);
    EXPECT_NEAR(info.height, 300, 8);
    EXPECT_GT(info.videoFrames, 100);
}

// With --ignore keys the document reacts to no key, so only the wheel moves it. The full-screen
// recording started beforehand is ended by the scroll, and its video keeps the screen's width of
// 1024.
TEST_F(ScrollRecording, WindowScrollFallsBackToTheWheelAndEndsARunningRecording) {
    Document document({"--lines", "30", "--ignore", "keys"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);
    session().recordScreen(0);
    ASSERT_EQ(session().state(), SessionState::Recording);
    const QString file = session().outputPath();

    window->startWindowScroll(hit.window, hit.rect);
    ASSERT_TRUE(window->isScrolling());
    ASSERT_TRUE(waitForScrollEnd(90000)) << document.output().toStdString();
    EXPECT_TRUE(document.says("bottom")) << document.output().toStdString();
    EXPECT_TRUE(document.says("by wheel"));
    EXPECT_EQ(session().state(), SessionState::Stopped);

    session().joinFinishingThreads();
    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 1024);
}

// With --ignore sent only sent keys are ignored, so typed keys move the document and "by sent"
// never appears. A recording paused before the scroll comes out of it still paused rather than
// stopped.
TEST_F(ScrollRecording, WindowScrollFallsBackToTypedKeysAndKeepsAPausedRecording) {
    Document document({"--lines", "24", "--ignore", "sent"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);
    session().recordScreen(0);
    ASSERT_EQ(session().state(), SessionState::Recording);
    session().pauseRecording();

    window->startWindowScroll(hit.window, hit.rect);
    ASSERT_TRUE(waitForScrollEnd(90000)) << document.output().toStdString();
    EXPECT_TRUE(document.says("bottom")) << document.output().toStdString();
    EXPECT_TRUE(document.says("by typed"));
    EXPECT_FALSE(document.says("by sent"));
    EXPECT_EQ(session().state(), SessionState::Paused);
}

// --frozen gives a document that never moves. Every checked signal is counted, and the unchanged
// ones separately. The scroll must end after one to nine unchanged checks, and the static
// unchangedCounter() must read 1 afterwards, while the changing picture's test expects 0.
TEST_F(ScrollRecording, AWindowThatNeverChangesEndsWithinNineUnchangedChecks) {
    Document document({"--frozen"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);
    int unchanged = 0;
    int checks = 0;
    QObject::connect(&window->scrollAutomation(), &ScrollAutomation::checked, [&](bool changed) {
        ++checks;
        unchanged += changed ? 0 : 1;
    });

    window->startWindowScroll(hit.window, hit.rect);
    ASSERT_TRUE(waitForScrollEnd(30000));
    // No offset line at all: the frozen document never reports a move.
    EXPECT_EQ(document.offsetLines(), 0);
    EXPECT_GE(unchanged, 1);
    EXPECT_LE(unchanged, 9);
    // The first check may still see the picture an earlier run left behind.
    EXPECT_LE(checks, 10);
    EXPECT_EQ(ScrollAutomation::unchangedCounter(), 1);
}

// --animate keeps the frozen document's picture changing, so no check sees it unchanged. After 11
// checks, one more than the frozen test allows, the scroll is still going and has to be ended by
// hand with stopScrolling(false).
TEST_F(ScrollRecording, APictureThatKeepsChangingNeverEndsTheScroll) {
    Document document({"--frozen", "--animate"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);
    int unchanged = 0;
    int checks = 0;
    QObject::connect(&window->scrollAutomation(), &ScrollAutomation::checked, [&](bool changed) {
        ++checks;
        unchanged += changed ? 0 : 1;
    });

    window->startWindowScroll(hit.window, hit.rect);
    ASSERT_TRUE(spinUntil([&] { return checks >= 11; }, 30000));
    EXPECT_TRUE(window->isScrolling());
    EXPECT_EQ(unchanged, 0);
    EXPECT_EQ(ScrollAutomation::unchangedCounter(), 0);
    EXPECT_EQ(window->scrollAutomation().phase(), ScrollPhase::Messages);
    window->stopScrolling(false);
    EXPECT_FALSE(window->isScrolling());
}

// Window 0 with an empty rectangle is refused before anything starts: no scroll and no tip window.
TEST_F(ScrollRecording, APickOfNoWindowScrollsNothing) {
    window->startWindowScroll(0, QRect());
    EXPECT_FALSE(window->isScrolling());
    EXPECT_EQ(window->scrollAutomation().tipWindow(), nullptr);
}

// 400 lines keep the document far from its bottom. Waiting for "offset 3 " makes sure the scroll
// is under way before Esc is typed through the X server.
TEST_F(ScrollRecording, EscStopsTheScrollingAndLeavesTheRecordingRunning) {
    Document document({"--lines", "400"});
    const WindowHit hit = open(document);
    ASSERT_NE(hit.window, 0u);
    window->startRegionScrollRecording(hit.rect, hit.window);
    ASSERT_TRUE(window->isScrolling());
    const QString file = session().outputPath();
    ASSERT_TRUE(document.waitFor("offset 3 ", 15000)) << document.output().toStdString();

    ASSERT_EQ(test::runProgram("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(waitForScrollEnd(5000));
    EXPECT_EQ(window->scrollAutomation().tipWindow(), nullptr);
    EXPECT_EQ(window->scrollAutomation().phase(), ScrollPhase::Messages);
    EXPECT_EQ(session().state(), SessionState::Recording);
    // The move count taken right after the end must not grow during the next 2.5 s, and the bottom
    // is never reached.
    const int moves = document.offsetLines();
    spin(2500);  // more than two steps
    EXPECT_EQ(document.offsetLines(), moves) << document.output().toStdString();
    EXPECT_FALSE(document.says("bottom"));

    session().stopRecording();
    session().joinFinishingThreads();
    const test::MediaInfo info = test::probeMedia(file);
    ASSERT_TRUE(info.ok);
    // At least 4 s: the recording kept running through the scroll and the 2.5 s wait until
    // stopRecording.
    EXPECT_GE(info.durationSec, 4.0);
}

}  // namespace
}  // namespace tavrisk
