// The main window's camera overlay: off at every start whatever the settings
// say, turned off by the window's close button, closed by the session.
#include "TestServices.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "session/SessionView.h"
#include "tools/ShotCamera.h"
#include "tools/ShowCamera.h"
#include "ui/MainWindow.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

class MainWindowCameraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Defines the "Test Camera" device that the tests below open by that name; it is set
        // before the application or any window exists.
        qputenv("TAVRISK_STANDIN_CAMERAS", "Test Camera=lavfi:testsrc=size=640x480:rate=15,realtime");
        // QApplication keeps references to argc and argv, so they are statics that outlive it.
        static int argc = 1;
        static char name[] = "ui_main_window_camera_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        // Gives the suite a scratch data directory of its own, so its files land apart from other
        // suites'.
        setDataDirectory(test::makeScratchDir("ui-camera-data") + "/");
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }
    // A config as if read from a settings file with the camera on, used to show that the window
    // ignores that value at start.
    static RecordConfig cameraOnInFile() {
        RecordConfig config;
        config.useCamera = true;
        return config;
    }
    static inline QApplication* application = nullptr;
};

TEST_F(MainWindowCameraTest, OffAtStartWhateverTheSettingsSay) {
    MainWindow window(cameraOnInFile());
    EXPECT_FALSE(window.cameraShown());
    EXPECT_FALSE(window.settings().useCamera);
    EXPECT_FALSE(window.cameraPreview().isVisible());
}

TEST_F(MainWindowCameraTest, CloseButtonTurnsTheSettingOff) {
    MainWindow window(RecordConfig{});
    window.setCameraShown(true);
    window.cameraPreview().openCamera("Test Camera");
    ASSERT_TRUE(window.cameraPreview().isVisible());
    EXPECT_TRUE(window.settings().useCamera);
    window.cameraPreview().close();
    EXPECT_FALSE(window.cameraShown());
    EXPECT_FALSE(window.settings().useCamera);  // what the settings file gets at exit
    EXPECT_FALSE(window.cameraPreview().isVisible());
}

TEST_F(MainWindowCameraTest, SessionCloseEndsTheCapture) {
    MainWindow window(RecordConfig{});
    window.setCameraShown(true);
    window.cameraPreview().openCamera("Test Camera");
    // Keeps its own shared_ptr to the capture thread, so the thread can still be checked after the
    // preview drops its reference (checked as null below).
    const std::shared_ptr<ShotCamera> capture = window.cameraPreview().captureThread();
    ASSERT_TRUE(capture && capture->isRunning());
    // Calls closeCamera through the SessionView base, the interface the session uses, rather than
    // through MainWindow.
    static_cast<SessionView&>(window).closeCamera();
    EXPECT_FALSE(window.cameraPreview().isVisible());
    EXPECT_TRUE(capture->isFinished());
    EXPECT_EQ(window.cameraPreview().captureThread(), nullptr);
}

}  // namespace
}  // namespace tavrisk
