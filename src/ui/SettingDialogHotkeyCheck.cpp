// The hotkey step of the confirmation: release the five registrations, read
// the field texts back into key lists, and register each again.  A failed
// registration stays released; the user is told which one and may change it.
#include "ui/SettingDialog.h"

#include "ui/HotkeyRegistry.h"
#include "ui/KeyTables.h"
#include "platform/ScreenCast.h"

#include <QLineEdit>

namespace tavrisk {
namespace {

constexpr int kHotkeyPage = 2;

}  // namespace

bool SettingDialog::registerRow(int slot, const HotkeyRow& row, KeyList& keys, const char* message) {
    if (!registry)
        return true;
    if (!registry->available()) {
        // Off screen there is no desktop to take keys from; a Wayland
        // desktop has one, and its user expects the keys to work.
        if (screenBackend() != ScreenBackend::ScreenCastPortal || hotkeysUnavailableTold)
            return true;
        tell(kHotkeyPage, row.field, "快捷键冲突", message);
        return false;
    }
    if (registry->registerSlot(HotkeyRegistry::Slot(slot), keys))
        return true;
    tell(kHotkeyPage, row.field, "快捷键冲突", message);
    return false;
}

bool SettingDialog::registerHotkeys() {
    HotkeyLists& k = v.settings.keys;
    KeyList* lists[5] = {&k.hotKey, &k.stopKey, &k.regKey, &k.screen1Key, &k.screen2Key};
    if (registry) {
        for (int slot = HotkeyRegistry::Screenshot; slot <= HotkeyRegistry::RecordScreen2; ++slot)
            registry->release(HotkeyRegistry::Slot(slot));
    }
    for (int i = 0; i < 5; ++i)
        *lists[i] = parseKeyText(rows[i].field->text());

    bool passed = registerRow(HotkeyRegistry::Screenshot, rows[0], k.hotKey, "截图快捷键冲突，请先重新设置  ");
    passed = registerRow(HotkeyRegistry::StopRecording, rows[1], k.stopKey, "停止录制快捷键冲突，请先重新设置  ") &&
             passed;
    passed = registerRow(HotkeyRegistry::RegionRecording, rows[2], k.regKey, "区域录制快捷键冲突，请重新设置 ") &&
             passed;
    passed = registerRow(HotkeyRegistry::RecordScreen1, rows[3], k.screen1Key,
                         screens >= 2 ? "录制屏幕1快捷键冲突，请重新设置  " : "录制整块屏幕快捷键冲突，请重新设置  ") &&
             passed;
    if (screens >= 2)
        passed = registerRow(HotkeyRegistry::RecordScreen2, rows[4], k.screen2Key, "录制屏幕2快捷键冲突，请重新设置  ") &&
                 passed;
    if (!registry || !registry->available())
        hotkeysUnavailableTold = true;
    return passed;
}

}  // namespace tavrisk
