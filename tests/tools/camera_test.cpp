// The camera overlay on a real X display, fed by stand-in cameras (FFmpeg
// inputs named through TAVRISK_STANDIN_CAMERAS): the size rule, frames that
// reach the window and the screen, the black failure window, and a close
// that does not hang on a camera that stopped sending.
#include "TestServices.h"
#include "engine/CaptureDeviceList.h"
#include "tools/ShotCamera.h"
#include "tools/ShowCamera.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <iostream>

namespace tavrisk {
namespace {

TEST(CameraWindowSize, FollowsThePictureInWholeFractions) {
    struct Case {
        int w, h;
        QSize expected;
    };
    const Case cases[] = {
        {640, 480, {320, 240}},   {1280, 720, {426, 240}}, {1920, 1080, {480, 270}},
        {160, 120, {320, 240}},   // narrower than the minimum
        {319, 1000, {320, 240}},  // narrow but tall
        {3840, 480, {1920, 240}}, // the smaller fraction wins
        {0, 0, {320, 240}},       // nothing decoded
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowCamera::windowSizeFor(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// How much of the window's area on the X screen is black.
double blackShare(const ShowCamera& window) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect area = window.geometry().intersected(shot.rect());
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            black += (shot.pixel(x, y) & 0xffffff) == 0;
    return area.isEmpty() ? 0.0 : double(black) / double(area.width() * area.height());
}

void saveScreen(const QString& name) {
    const QString path = test::makeScratchDir("camera") + '/' + name;
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::cout << "screen: " << path.toStdString() << std::endl;
}

class CameraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = new test::XDisplay(1920, 1080);
        display->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        socketDir = new QString(test::makeScratchDir("camera-socket"));
        qputenv("TAVRISK_STANDIN_CAMERAS",
                "Test Camera=lavfi:testsrc=size=640x480:rate=15,realtime\n"
                "Wide Camera=lavfi:testsrc2=size=1280x720:rate=15,realtime\n"
                "Stalled Camera=nut:unix:" + socketPath().toLocal8Bit());
        static int argc = 1;
        static char name[] = "tools_camera_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        delete display;
        delete socketDir;
    }
    static QString socketPath() { return *socketDir + "/camera.sock"; }

    static inline QApplication* application = nullptr;
    static inline test::XDisplay* display = nullptr;
    static inline QString* socketDir = nullptr;
};

TEST_F(CameraTest, FramesReachTheWindowAtTheTopRight) {
    ShowCamera window;
    window.openCamera("Test Camera");
    EXPECT_EQ(window.windowTitle(), "Test Camera");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.size(), QSize(320, 240));
    EXPECT_EQ(window.pos(), QPoint(1920 - 320 - 10, 0));
    ASSERT_TRUE(waitFor([&] { return window.lastFrame().width() == 640; }, 15000));
    EXPECT_EQ(window.lastFrame().height(), 480);
    ASSERT_TRUE(waitFor([&] { return blackShare(window) < 0.5; }, 5000)) << blackShare(window);
    saveScreen("camera.png");
}

// What a window manager reads to decide on a frame: the Motif hints' flags
// and decorations fields, empty when the window has none.
QStringList motifHints(WId window) {
    QByteArray out;
    test::runProgram("xprop", {"-display", qEnvironmentVariable("DISPLAY"), "-id", QString::number(window),
                               "_MOTIF_WM_HINTS"}, &out);
    const QRegularExpressionMatch m = QRegularExpression("= (.*)$").match(QString::fromLatin1(out).trimmed());
    return m.hasMatch() ? m.captured(1).split(", ") : QStringList();
}

// Only the picture is recorded: no title bar (the window asks its window
// manager for no decoration at all) and no menu strip; the top rows of the
// window on the screen are the camera's.
TEST_F(CameraTest, OnlyThePictureIsOnTheScreen) {
    ShowCamera window;
    window.openCamera("Test Camera");
    ASSERT_TRUE(waitFor([&] { return window.lastFrame().width() == 640 && blackShare(window) < 0.5; }, 15000));
    const QStringList hints = motifHints(window.winId());
    ASSERT_EQ(hints.size(), 5) << hints.join(",").toStdString();
    EXPECT_TRUE(hints[0].toUInt(nullptr, 16) & 2) << "decorations are not given";
    EXPECT_EQ(hints[2].toUInt(nullptr, 16), 0u) << "decorations asked for";

    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QImage picture = window.lastFrame().scaled(window.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QRect area = window.geometry();
    // testsrc's top rows are its colour bars, which do not move: the screen
    // shows them from the window's first row on.
    for (int row : {0, 1, 2, 10}) {
        SCOPED_TRACE(row);
        int near = 0;
        for (int x = 0; x < area.width(); ++x) {
            const QColor onScreen = shot.pixelColor(area.left() + x, area.top() + row);
            const QColor expected = picture.pixelColor(x, row);
            near += std::abs(onScreen.red() - expected.red()) + std::abs(onScreen.green() - expected.green()) +
                        std::abs(onScreen.blue() - expected.blue()) < 60;
        }
        EXPECT_GT(near, area.width() * 8 / 10) << near << " of " << area.width();
    }
}

// Moved by dragging the picture, resized by dragging its bottom-right corner.
TEST_F(CameraTest, DraggedByThePicture) {
    ShowCamera window;
    window.openCamera("Test Camera");
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && blackShare(window) < 0.5; }, 15000));
    const QPoint start = window.pos();
    const QString display = qEnvironmentVariable("DISPLAY");
    auto dragFrom = [&](QPoint from, QPoint by) {
        QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
        for (int i = 1; i <= 4; ++i)
            steps << "mousemove" << QString::number(from.x() + by.x() * i / 4)
                  << QString::number(from.y() + by.y() * i / 4) << "sleep" << "0.1";
        steps << "mouseup" << "1";
        QProcess xdotool;
        xdotool.start("xdotool", steps);
        while (!xdotool.waitForFinished(20))
            QCoreApplication::processEvents();
        waitFor([] { return false; }, 300);
    };
    dragFrom(window.geometry().center(), {-200, 150});
    EXPECT_EQ(window.pos(), start + QPoint(-200, 150));
    const QSize before = window.size();
    dragFrom(window.geometry().bottomRight() - QPoint(3, 3), {80, 60});
    EXPECT_EQ(window.size(), before + QSize(80, 60));
    EXPECT_EQ(window.pos(), start + QPoint(-200, 150));
}

TEST_F(CameraTest, AnotherCameraReplacesTheCaptureAndTheSize) {
    ShowCamera window;
    window.openCamera("Test Camera");
    const std::shared_ptr<ShotCamera> first = window.captureThread();
    ASSERT_TRUE(waitFor([&] { return window.lastFrame().width() == 640; }, 15000));
    window.openCamera("Wide Camera");
    EXPECT_TRUE(first->isFinished());
    EXPECT_NE(window.captureThread(), first);
    EXPECT_EQ(window.size(), QSize(426, 240));
    EXPECT_EQ(window.pos(), QPoint(1920 - 426 - 10, 0));
    EXPECT_TRUE(waitFor([&] { return window.lastFrame().width() == 1280; }, 15000));
}

TEST_F(CameraTest, ACameraThatDoesNotOpenGivesABlackWindowSayingSo) {
    ShowCamera window;
    window.openCamera("No Such Camera");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("无法打开摄像头: No Such Camera"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(320, 240));
    EXPECT_FALSE(window.captureThread() && window.captureThread()->isRunning());
    // Black but for the failure text, which no title bar shows.
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && blackShare(window) > 0.95 && blackShare(window) < 1.0; },
                        5000))
        << blackShare(window);
    saveScreen("camera-failed.png");
}

TEST_F(CameraTest, StandInsAreOfferedAsCameras) {
    listVideoDevices();
    const QList<QByteArray> cameras = cameraDeviceList();
    EXPECT_TRUE(cameras.contains("Test Camera"));
    EXPECT_TRUE(cameras.contains("Wide Camera"));
}

// Pictures the old camera sent before it stopped must not show up under the
// failure title.
TEST_F(CameraTest, AFailedReopenStaysBlack) {
    ShowCamera window;
    window.openCamera("Test Camera");
    ASSERT_TRUE(waitFor([&] { return window.lastFrame().width() == 640; }, 15000));
    window.openCamera("No Such Camera");
    waitFor([] { return false; }, 500);
    const QImage frame = window.lastFrame();
    bool black = true;
    for (int y = 0; y < frame.height() && black; ++y)
        for (int x = 0; x < frame.width() && black; ++x)
            black = (frame.pixel(x, y) & 0xffffff) == 0;
    EXPECT_TRUE(black);
    EXPECT_GT(blackShare(window), 0.95);  // the failure text aside
}

TEST_F(CameraTest, UserCloseOnlyHidesAndTellsTheOwner) {
    ShowCamera window;
    int closes = 0;
    QObject::connect(&window, &ShowCamera::closeWin, [&] { ++closes; });
    window.openCamera("Test Camera");
    window.close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window.isVisible());
    // The capture goes on until the next open or close camera.
    EXPECT_TRUE(window.captureThread()->isRunning());
    window.closeCamera();
    EXPECT_EQ(window.captureThread(), nullptr);
}

// A camera that stops sending leaves the capture thread inside a read that
// does not return by itself; closing breaks that read off.
TEST_F(CameraTest, CloseEndsAReadOnACameraThatStoppedSending) {
    QProcess source;
    source.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=15", "-c:v", "rawvideo", "-f", "nut", "-listen", "1",
                            "unix:" + socketPath()});
    ASSERT_TRUE(source.waitForStarted());
    ASSERT_TRUE(waitFor([] { return QFileInfo::exists(socketPath()); }, 10000));
    ShowCamera window;
    window.openCamera("Stalled Camera");
    ASSERT_EQ(window.windowTitle(), "Stalled Camera");
    ASSERT_TRUE(waitFor([&] { return window.lastFrame().width() == 320; }, 15000));
    ::kill(pid_t(source.processId()), SIGSTOP);
    // Once what was already sent is drained and no picture has come for a
    // while, the reader can only be waiting on the socket.
    qint64 lastPicture = window.lastFrame().cacheKey();
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(waitFor(
        [&] {
            if (window.lastFrame().cacheKey() != lastPicture) {
                lastPicture = window.lastFrame().cacheKey();
                quiet.restart();
            }
            return quiet.elapsed() > 1000;
        },
        30000));
    const std::shared_ptr<ShotCamera> capture = window.captureThread();
    EXPECT_EQ(capture->interruptedReads(), 0);

    QElapsedTimer closing;
    closing.start();
    window.closeCamera();
    const qint64 closeMs = closing.elapsed();

    EXPECT_TRUE(capture->isFinished());
    EXPECT_GT(capture->interruptedReads(), 0);
    EXPECT_LT(closeMs, 2000);  // about 0.1 s; generous for a loaded machine
    std::cout << "close took " << closeMs << " ms" << std::endl;
    ::kill(pid_t(source.processId()), SIGCONT);
    source.kill();
    source.waitForFinished();
}

}  // namespace
}  // namespace tavrisk
