// The program's six system-wide key combinations: five the user chooses
// (stored as lists of Qt key codes) and Escape, claimed only while an
// automatic scroll runs.
#pragma once

#include <QByteArray>
#include <QList>
#include <array>
#include <memory>

namespace tavrisk {

class GlobalHotkeys;

class HotkeyRegistry {
public:
    enum Slot : int {
        Screenshot = 1,
        StopRecording = 2,
        RegionRecording = 3,
        RecordScreen1 = 4,
        RecordScreen2 = 5,
        EndScroll = 6,  // Escape, no modifiers
    };

    // `hotkeys` may be null (no display to claim keys on): every
    // registration then fails.
    explicit HotkeyRegistry(std::unique_ptr<GlobalHotkeys> hotkeys);
    ~HotkeyRegistry();
    HotkeyRegistry(const HotkeyRegistry&) = delete;
    HotkeyRegistry& operator=(const HotkeyRegistry&) = delete;

    // Slots Screenshot to RecordScreen2.  A list holding a key no hotkey can
    // use is rewritten to Control + Alt + the slot's default key, which is
    // registered instead.  False when the combination is taken (by another
    // program or another slot); the slot then stays unregistered.
    bool registerSlot(Slot slot, QList<int>& keys);
    // Claims Escape; on failure logs it and leaves the slot unregistered.
    bool registerEscape();
    void release(Slot slot);
    // False where the display offers no global hotkeys (offscreen, Wayland,
    // command-line runs): nothing can be registered, and nothing conflicts.
    bool available() const { return hotkeys_ != nullptr; }
    void releaseAll();

    // The slot's id, -1 while unregistered.
    int id(Slot slot) const { return ids_[index(slot)]; }
    // The registered slot a native event presses; 0 for any other event.
    int slotPressed(const QByteArray& eventType, void* message) const;

    static int defaultKey(Slot slot);

private:
    static std::size_t index(Slot slot) { return std::size_t(slot) - 1; }
    bool registerCombination(Slot slot, QList<int>& keys, int defaultKey);
    bool claim(Slot slot, unsigned modifiers, unsigned long keySymbol);

    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::array<int, 6> ids_{-1, -1, -1, -1, -1, -1};
};

}  // namespace tavrisk
