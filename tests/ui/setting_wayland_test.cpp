// The settings confirmation on a Wayland desktop, where no program may claim
// keys system-wide: the user hears of every hotkey that did not register.
// Its own main joins the desktop's session before the toolkit starts.
#include "TestServices.h"
#include "WidgetTests.h"

#include "base/DataDirectory.h"
#include "platform/GlobalHotkeys.h"
#include "platform/ScreenCast.h"
#include "ui/HotkeyRegistry.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace tavrisk {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

QStringList pressOk(SettingDialog& d) {
    test::MessageBoxAnswerer answerer;
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return answerer.seen;
}

TEST(SettingWayland, UnclaimableHotkeysAreReportedOnceThenTheDialogConfirms) {
    ASSERT_EQ(screenBackend(), ScreenBackend::ScreenCastPortal);
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    const QString scratch = test::makeScratchDir("setting-wayland");
    setDataDirectory(scratch + "/data/");
    HotkeyRegistry registry(openGlobalHotkeys());
    ASSERT_FALSE(registry.available());
    SettingDialog d(2, &registry, nullptr, nullptr,
                    DeviceChoices{{"不录制声音", "声卡(电脑播放的声音)"}, {}});
    SettingValues values;
    values.outputPath = scratch + "/rec.mkv";
    values.settings.audioDev = u("声卡(电脑播放的声音)");
    values.settings.keys = {{16777249, 16777251, 88}, {16777249, 16777251, 84}, {16777249, 16777251, 81},
                   {16777249, 16777251, 49}, {16777249, 16777251, 50}};
    d.load(values);
    d.show();
    EXPECT_EQ(pressOk(d), QStringList({u("快捷键冲突|截图快捷键冲突，请先重新设置  "),
                                       u("快捷键冲突|停止录制快捷键冲突，请先重新设置  "),
                                       u("快捷键冲突|区域录制快捷键冲突，请重新设置 "),
                                       u("快捷键冲突|录制屏幕1快捷键冲突，请重新设置  "),
                                       u("快捷键冲突|录制屏幕2快捷键冲突，请重新设置  ")}));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Told once: the same keys now go through, as no others would do better.
    EXPECT_EQ(pressOk(d), QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tavrisk

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<tavrisk::test::WaylandDesktop> desktop;
    try {
        desktop = std::make_unique<tavrisk::test::WaylandDesktop>(1280, 720);
    } catch (const std::exception& error) {
        fprintf(stderr, "no Wayland desktop: %s\n", error.what());
        return 1;
    }
    desktop->exportToEnvironment();
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
