// System-wide key combinations: a combination claimed here reaches the
// program whichever window has the keyboard, as a native event of the
// toolkit that pressedId() recognises.
#pragma once

#include <QByteArray>
#include <memory>

namespace tavrisk {

// Modifier bits of a combination.
enum HotkeyModifier : unsigned {
    kHotkeyAlt = 1,
    kHotkeyControl = 2,
    kHotkeyShift = 4,
};

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    // Claims `modifiers` + the key of `keySymbol` (a value of keySymbolTable)
    // under `id`, whatever the state of the lock keys.  False, with nothing
    // held, when the keyboard has no such key, when another program holds
    // the combination, when this object holds it under another id, or when
    // `id` is already in use.
    virtual bool grab(int id, unsigned modifiers, unsigned long keySymbol) = 0;
    // Gives up the combination held under `id`; nothing when there is none.
    virtual void release(int id) = 0;
    // The id whose combination the native event `message` (of the toolkit's
    // type `eventType`) is a press of; -1 for any other event.
    virtual int pressedId(const QByteArray& eventType, void* message) const = 0;
};

// Works on the toolkit's own connection to the display, since a claimed key
// is reported to the connection that claimed it.  Nullptr when the toolkit
// has no such connection (off-screen or a non-X platform): no combination can
// be claimed then.  Everything runs on the GUI thread.
std::unique_ptr<GlobalHotkeys> openGlobalHotkeys();

}  // namespace tavrisk
