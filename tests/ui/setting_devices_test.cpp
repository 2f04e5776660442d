// The settings dialog opened while the start-up device check still runs (a
// sound server slow to answer): the stored sound device stays chosen, the
// lists fill in when the check ends, and what the user picked meanwhile is
// kept.  A process of its own: the device lists are the process's, and here
// they must not have been made yet.
#include "TestServices.h"
#include "LoopedInput.h"
#include "WidgetTests.h"
#include "base/DataDirectory.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

class SettingDevicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gui = new test::WidgetDisplay("ui_setting_devices_test", 640, 480);
        sound = new test::SoundServer;
        sound->exportToEnvironment();
        setDataDirectory(test::makeScratchDir("setting-devices-data") + "/");
    }
    static void TearDownTestSuite() {
        delete sound;
        delete gui;
    }

    // A window made while the sound server does not answer, so that its
    // device check is still running when the settings open.  `edit` runs on
    // the open dialog; OK is pressed after it.
    static void openWhileTheCheckRuns(const RecordConfig& config,
                                      const std::function<void(SettingDialog&, QComboBox&)>& edit,
                                      RecordConfig& confirmed) {
        sound->setFrozen(true);
        MainWindow window(config);
        bool edited = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SettingDialog*>(QApplication::activeModalWidget());
            if (!dialog || edited || !dialog->isVisible())
                return;
            edited = true;
            auto* sounds = dialog->findChild<QComboBox*>("audioDevCBX");
            edit(*dialog, *sounds);
            sound->setFrozen(false);  // whatever happened, the server goes on
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        poll.start();
        window.openSettingDialog();
        sound->setFrozen(false);
        EXPECT_TRUE(edited);
        confirmed = window.settings();
    }

    static QStringList items(const QComboBox& box) {
        QStringList all;
        for (int i = 0; i < box.count(); ++i)
            all.append(box.itemText(i));
        return all;
    }

    static inline test::WidgetDisplay* gui = nullptr;
    static inline test::SoundServer* sound = nullptr;
};

// Each step stores a source the lists made so far cannot know: one added to
// the server just before.
TEST_F(SettingDevicesTest, ListsFillInWhenTheCheckEndsAndTheChoiceStays) {
    RecordConfig stored;
    stored.outDir = test::makeScratchDir("setting-devices") + "/";
    RecordConfig confirmed;

    // OK before the check ends keeps the stored device, not the first entry
    // of lists that were not made yet.
    sound->addSource("tavrisk_mic1", "Microphone One");
    stored.audioDev = "tavrisk_mic1";  // as SRConfig.json keeps it: the source's name
    openWhileTheCheckRuns(stored, [](SettingDialog&, QComboBox& sounds) {
        EXPECT_EQ(sounds.currentText(), "tavrisk_mic1") << items(sounds).join(", ").toStdString();
    }, confirmed);
    EXPECT_EQ(confirmed.audioDev, "tavrisk_mic1");

    // The lists come while the dialog is open; the stored device is shown
    // as the lists name it, once.
    sound->addSource("tavrisk_mic2", "Microphone Two");
    stored.audioDev = "tavrisk_mic2";
    openWhileTheCheckRuns(stored, [](SettingDialog&, QComboBox& sounds) {
        EXPECT_EQ(sounds.currentText(), "tavrisk_mic2") << items(sounds).join(", ").toStdString();
        sound->setFrozen(false);
        EXPECT_TRUE(test::spinEventsUntil([&] { return items(sounds).contains("Microphone Two"); }, 15000))
            << items(sounds).join(", ").toStdString();
        EXPECT_EQ(sounds.currentText(), "Microphone Two");
        EXPECT_EQ(sounds.itemText(0), u("不录制声音"));
        EXPECT_EQ(items(sounds).count("Microphone Two"), 1);
        EXPECT_FALSE(items(sounds).contains("tavrisk_mic2"));
    }, confirmed);
    EXPECT_EQ(confirmed.audioDev, "tavrisk_mic2");

    // Picked by the user before the lists came: the pick stays.
    sound->addSource("tavrisk_mic3", "Microphone Three");
    stored.audioDev = "tavrisk_mic3";
    openWhileTheCheckRuns(stored, [](SettingDialog&, QComboBox& sounds) {
        sounds.setCurrentText(u("声卡(电脑播放的声音)"));
        sound->setFrozen(false);
        EXPECT_TRUE(test::spinEventsUntil([&] { return items(sounds).contains("Microphone Three"); }, 15000));
        EXPECT_EQ(sounds.currentText(), u("声卡(电脑播放的声音)"));
    }, confirmed);
    EXPECT_EQ(confirmed.audioDev, u("声卡(电脑播放的声音)"));
}

}  // namespace
}  // namespace tavrisk
