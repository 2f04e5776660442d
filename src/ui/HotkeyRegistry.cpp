/*
 * Keeps which of the six hotkey slots currently holds a system grab, and turns Qt key lists into a
 * modifier mask and one key symbol for the platform layer. Each slot's grab id is the slot's own
 * number, so slotPressed maps a pressed id back to its slot by position in ids_. Every claim first
 * releases the slot, so a failed registration leaves it unregistered, and the destructor releases
 * whatever is still held.
 */
#include "ui/HotkeyRegistry.h"

#include "base/RunLog.h"
#include "platform/GlobalHotkeys.h"
#include "platform/KeySymbolTable.h"

namespace tavrisk {

HotkeyRegistry::HotkeyRegistry(std::unique_ptr<GlobalHotkeys> hotkeys) : hotkeys_(std::move(hotkeys)) {}

HotkeyRegistry::~HotkeyRegistry() { releaseAll(); }

int HotkeyRegistry::defaultKey(Slot slot)
{
    switch (slot) {
    case Screenshot: return Qt::Key_X;
    case StopRecording: return Qt::Key_T;
    case RegionRecording: return Qt::Key_Q;
    case RecordScreen1: return Qt::Key_1;
    case RecordScreen2: return Qt::Key_2;
    case EndScroll: return Qt::Key_Escape;
    }
    // Reached only for a value outside the enum; 0 means no default key.
    return 0;
}

bool HotkeyRegistry::registerSlot(Slot slot, QList<int>& keys)
{
    // EndScroll is refused here; Escape goes through registerEscape, which grabs it with no
    // modifiers.
    if (slot < Screenshot || slot > RecordScreen2)
        return false;
    return registerCombination(slot, keys, defaultKey(slot));
}

bool HotkeyRegistry::registerCombination(Slot slot, QList<int>& keys, int fallbackKey)
{
    const QMap<int, unsigned long>& symbols = keySymbolTable();
    unsigned modifiers = 0;
    unsigned long keySymbol = 0;
    for (int key : keys) {
        // Control, Shift and Alt build the mask; any other key must be in the symbol table. An
        // empty list or one of modifiers only leaves keySymbol at 0, and claim then fails.
        if (key == Qt::Key_Control)
            modifiers |= kHotkeyControl;
        else if (key == Qt::Key_Shift)
            modifiers |= kHotkeyShift;
        else if (key == Qt::Key_Alt)
            modifiers |= kHotkeyAlt;
        else if (symbols.contains(key))
            keySymbol = symbols.value(key);  // a later key replaces an earlier one
        else {
            // One unknown key rewrites the caller's whole list, so the stored setting and the grab
            // agree.
            keys = {Qt::Key_Control, Qt::Key_Alt, fallbackKey};
            return claim(slot, kHotkeyControl | kHotkeyAlt, symbols.value(fallbackKey));
        }
    }
    return claim(slot, modifiers, keySymbol);
}

bool HotkeyRegistry::registerEscape()
{
    if (claim(EndScroll, 0, keySymbolTable().value(Qt::Key_Escape)))
        return true;
    logLine(kErr, "注册Esc快捷键失败");
    return false;
}

bool HotkeyRegistry::claim(Slot slot, unsigned modifiers, unsigned long keySymbol)
{
    // A slot registered again first gives up what it held, so that no grab
    // outlives the id that could release it.
    release(slot);
    // The grab id equals the slot number: Screenshot is grabbed as 1, EndScroll as 6.
    const int id = int(slot);
    if (!hotkeys_ || keySymbol == 0 || !hotkeys_->grab(id, modifiers, keySymbol))
        return false;
    // Set only after a successful grab; after a failure the slot stays at -1 from the release
    // above.
    ids_[index(slot)] = id;
    return true;
}

void HotkeyRegistry::release(Slot slot)
{
    int& id = ids_[index(slot)];
    if (id == -1)
        return;
    if (hotkeys_)
        hotkeys_->release(id);
    id = -1;
}

void HotkeyRegistry::releaseAll()
{
    for (Slot slot : {Screenshot, StopRecording, RegionRecording, RecordScreen1, RecordScreen2, EndScroll})
        release(slot);
}

int HotkeyRegistry::slotPressed(const QByteArray& eventType, void* message) const
{
    if (!hotkeys_)
        return 0;
    const int id = hotkeys_->pressedId(eventType, message);
    // Position i holds the slot numbered i + 1, so that is what is returned; an id of -1 never
    // matches, not even an unregistered slot's -1.
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (id != -1 && ids_[i] == id)
            return int(i) + 1;
    }
    return 0;
}

}  // namespace tavrisk
