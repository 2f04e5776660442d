// Hotkey registration against a real X server: which registrations succeed,
// that a refused one holds nothing, and that a press reaches the registry
// whatever the lock keys, as a press from another program's window would.
#include "KeyboardInput.h"
#include "TestServices.h"
#include "TestFiles.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/GlobalHotkeys.h"
#include "ui/HotkeyEventFilter.h"
#include "ui/HotkeyRegistry.h"
#include "ui/KeyTables.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

using test::ForeignKeyGrab;
using test::pressKeys;

constexpr int Ctrl = Qt::Key_Control;
constexpr int Alt = Qt::Key_Alt;
constexpr unsigned kCtrlAlt = test::kXControl | test::kXMod1;
// The four lock states every combination is grabbed in.
constexpr unsigned kLockStates[] = {0, test::kXLock, test::kXMod2, test::kXLock | test::kXMod2};

class HotkeyRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop = new test::XDisplay(640, 480);
        desktop->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "ui_hotkey_registry_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("hotkey-registry") + "/");
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override {
        registry = std::make_unique<HotkeyRegistry>(openGlobalHotkeys());
        ASSERT_TRUE(registry->slotPressed("none", nullptr) == 0);
        filter = std::make_unique<HotkeyEventFilter>(*registry, [this](int slot) {
            if (pressed == 0)
                pressed = slot;
            if (loop)
                loop->quit();
            return true;
        });
        filter->install();
    }

    // The slot the first hotkey press of `keys` reaches; 0 when none came in
    // time.  Presses arrive in order, so a combination that must not answer
    // is followed by one that must, instead of by a wait.
    int press(const QString& keys) {
        pressed = 0;
        if (!pressKeys(desktop->name(), keys))
            return -1;
        QEventLoop waiting;
        loop = &waiting;
        QTimer::singleShot(5000, &waiting, &QEventLoop::quit);
        if (pressed == 0)
            waiting.exec();
        loop = nullptr;
        return pressed;
    }

    // Whether another client can take the combination in every lock state:
    // then none of them is held by us.
    static bool freeInEveryLockState(const QString& keysym, unsigned modifiers) {
        for (unsigned locks : kLockStates) {
            ForeignKeyGrab other(desktop->name(), keysym, modifiers | locks);
            if (!other.held())
                return false;
        }
        return true;
    }

    static inline test::XDisplay* desktop = nullptr;
    static inline QApplication* application = nullptr;
    std::unique_ptr<HotkeyRegistry> registry;
    std::unique_ptr<HotkeyEventFilter> filter;
    int pressed = 0;
    QEventLoop* loop = nullptr;
};

TEST_F(HotkeyRegistryTest, DefaultCombinationsRegisterAndAnswerTheirPress) {
    QList<int> lists[] = {{Ctrl, Alt, 'X'}, {Ctrl, Alt, 'T'}, {Ctrl, Alt, 'Q'}, {Ctrl, Alt, '1'}, {Ctrl, Alt, '2'}};
    for (int slot = HotkeyRegistry::Screenshot; slot <= HotkeyRegistry::RecordScreen2; ++slot) {
        EXPECT_TRUE(registry->registerSlot(HotkeyRegistry::Slot(slot), lists[slot - 1])) << slot;
        EXPECT_NE(registry->id(HotkeyRegistry::Slot(slot)), -1);
    }
    EXPECT_EQ(press("ctrl+alt+x"), HotkeyRegistry::Screenshot);
    EXPECT_EQ(press("ctrl+alt+t"), HotkeyRegistry::StopRecording);
    EXPECT_EQ(press("ctrl+alt+q"), HotkeyRegistry::RegionRecording);
    EXPECT_EQ(press("ctrl+alt+1"), HotkeyRegistry::RecordScreen1);
    EXPECT_EQ(press("ctrl+alt+2"), HotkeyRegistry::RecordScreen2);
    // Other modifiers make another combination.
    EXPECT_EQ(press("ctrl+alt+shift+x ctrl+x alt+x x ctrl+alt+2"), HotkeyRegistry::RecordScreen2);
}

TEST_F(HotkeyRegistryTest, LaterSlotWithTheSameCombinationFails) {
    QList<int> first = {Ctrl, Alt, 'X'};
    QList<int> second = {Alt, Ctrl, 'X'};  // the order of the modifiers does not matter
    EXPECT_TRUE(registry->registerSlot(HotkeyRegistry::Screenshot, first));
    EXPECT_FALSE(registry->registerSlot(HotkeyRegistry::StopRecording, second));
    EXPECT_EQ(registry->id(HotkeyRegistry::StopRecording), -1);
    EXPECT_EQ(second, QList<int>({Alt, Ctrl, 'X'}));
    // The first keeps the combination.
    EXPECT_EQ(press("ctrl+alt+x"), HotkeyRegistry::Screenshot);
}

TEST_F(HotkeyRegistryTest, CombinationHeldByAnotherClientFailsAndHoldsNothing) {
    // The other program holds one lock state only: Ctrl+Alt+X with Num Lock on.
    auto other = std::make_unique<ForeignKeyGrab>(desktop->name(), "x", kCtrlAlt | test::kXMod2);
    ASSERT_TRUE(other->held());
    QList<int> keys = {Ctrl, Alt, 'X'};
    EXPECT_FALSE(registry->registerSlot(HotkeyRegistry::Screenshot, keys));
    EXPECT_EQ(registry->id(HotkeyRegistry::Screenshot), -1);
    EXPECT_EQ(keys, QList<int>({Ctrl, Alt, 'X'}));
    other.reset();
    EXPECT_TRUE(freeInEveryLockState("x", kCtrlAlt)) << "a refused registration left part of its grab";
    // Once the other program let go, the same registration succeeds.
    EXPECT_TRUE(registry->registerSlot(HotkeyRegistry::Screenshot, keys));
}

TEST_F(HotkeyRegistryTest, ReleaseGivesTheCombinationBack) {
    QList<int> keys = {Ctrl, Alt, 'Q'};
    ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::RegionRecording, keys));
    EXPECT_FALSE(ForeignKeyGrab(desktop->name(), "q", kCtrlAlt | test::kXLock).held());
    registry->release(HotkeyRegistry::RegionRecording);
    EXPECT_EQ(registry->id(HotkeyRegistry::RegionRecording), -1);
    EXPECT_TRUE(freeInEveryLockState("q", kCtrlAlt));
    ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::RegionRecording, keys));
    registry->releaseAll();
    EXPECT_TRUE(freeInEveryLockState("q", kCtrlAlt));
}

struct StoredList {
    HotkeyRegistry::Slot slot;
    QList<int> stored;
    QList<int> registered;  // the list afterwards
    const char* press;
};

TEST_F(HotkeyRegistryTest, StoredListsRegisterAsTheirKeysOrTheDefault) {
    const StoredList cases[] = {
        // A key no hotkey can use: Control + Alt + the slot's default key.
        {HotkeyRegistry::StopRecording, {Ctrl, Alt, Qt::Key_F25}, {Ctrl, Alt, 'T'}, "ctrl+alt+t"},
        {HotkeyRegistry::RecordScreen2, {Qt::Key_Meta, 'W'}, {Ctrl, Alt, '2'}, "ctrl+alt+2"},
        // The settings dialog's text: '!' (33) stands for the key of 1.
        {HotkeyRegistry::RecordScreen1, parseKeyText("Ctrl + Alt + 1"), {Ctrl, Alt, 33}, "ctrl+alt+1"},
        {HotkeyRegistry::Screenshot, {Qt::Key_Shift, Ctrl, Qt::Key_F9}, {Qt::Key_Shift, Ctrl, Qt::Key_F9},
         "shift+ctrl+F9"},
        {HotkeyRegistry::RegionRecording, {Ctrl, Alt, Qt::Key_BraceLeft}, {Ctrl, Alt, Qt::Key_BraceLeft},
         "ctrl+alt+bracketleft"},
    };
    for (const auto& c : cases) {
        QList<int> keys = c.stored;
        EXPECT_TRUE(registry->registerSlot(c.slot, keys)) << c.press;
        EXPECT_EQ(keys, c.registered) << c.press;
        EXPECT_EQ(press(c.press), c.slot) << c.press;
    }
}

// Whatever the settings dialog lets the user type can be claimed on a
// standard keyboard.  F13 to F20 are not on it (its extra function keys give
// other symbols), so no press of them can come; claiming them fails cleanly.
TEST_F(HotkeyRegistryTest, EveryKeyTheDialogNamesRegisters) {
    for (const auto* table : {&keyNameTable(), &modifierNameTable()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            if (it.key() == Ctrl || it.key() == Alt || it.key() == Qt::Key_Shift)
                continue;
            if (it.key() >= Qt::Key_F13 && it.key() <= Qt::Key_F20)
                continue;
            QList<int> keys = {Ctrl, Alt, it.key()};
            EXPECT_TRUE(registry->registerSlot(HotkeyRegistry::RegionRecording, keys)) << it.value().toStdString();
            EXPECT_EQ(keys, QList<int>({Ctrl, Alt, it.key()}));
        }
    }
    QList<int> missing = {Ctrl, Alt, Qt::Key_F13};
    EXPECT_FALSE(registry->registerSlot(HotkeyRegistry::RegionRecording, missing));
    EXPECT_EQ(registry->id(HotkeyRegistry::RegionRecording), -1);
    EXPECT_EQ(missing, QList<int>({Ctrl, Alt, Qt::Key_F13}));
}

TEST_F(HotkeyRegistryTest, PressesCountWhateverTheLockKeys) {
    QList<int> keys = {Ctrl, Alt, 'X'};
    ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::Screenshot, keys));
    EXPECT_EQ(press("Num_Lock ctrl+alt+x"), HotkeyRegistry::Screenshot) << "Num Lock on";
    EXPECT_EQ(press("Caps_Lock ctrl+alt+x"), HotkeyRegistry::Screenshot) << "Num Lock and Caps Lock on";
    EXPECT_EQ(press("Num_Lock ctrl+alt+x"), HotkeyRegistry::Screenshot) << "Caps Lock on";
    EXPECT_EQ(press("Caps_Lock ctrl+alt+x"), HotkeyRegistry::Screenshot) << "both off again";
}

TEST_F(HotkeyRegistryTest, EscapeIsClaimedAloneAndItsFailureIsLogged) {
    QList<int> keys = {Ctrl, Alt, 'X'};
    ASSERT_TRUE(registry->registerSlot(HotkeyRegistry::Screenshot, keys));
    ASSERT_TRUE(registry->registerEscape());
    EXPECT_EQ(press("Escape"), HotkeyRegistry::EndScroll);
    EXPECT_EQ(press("ctrl+Escape ctrl+alt+x"), HotkeyRegistry::Screenshot);
    registry->release(HotkeyRegistry::EndScroll);
    EXPECT_EQ(press("Escape ctrl+alt+x"), HotkeyRegistry::Screenshot);

    ForeignKeyGrab other(desktop->name(), "Escape", 0);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(registry->registerEscape());
    EXPECT_EQ(registry->id(HotkeyRegistry::EndScroll), -1);
    EXPECT_TRUE(test::readAll(runLogPath()).contains(QByteArray("[err] ") + test::gbk("注册Esc快捷键失败")));
}

TEST(HotkeyRegistryWithoutDisplay, EveryRegistrationFails) {
    HotkeyRegistry registry(nullptr);
    QList<int> keys = {Ctrl, Alt, 'X'};
    EXPECT_FALSE(registry.registerSlot(HotkeyRegistry::Screenshot, keys));
    EXPECT_EQ(registry.id(HotkeyRegistry::Screenshot), -1);
    EXPECT_EQ(registry.slotPressed("xcb_generic_event_t", nullptr), 0);
}

}  // namespace
}  // namespace tavrisk
