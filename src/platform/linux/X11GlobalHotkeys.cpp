// Hotkeys as passive key grabs on the root window, made on the toolkit's own
// connection so that the key presses arrive through its native event filter.
// A grab only matches the exact modifier state, so each combination is
// grabbed once for every state of Caps Lock and Num Lock.
#include "platform/GlobalHotkeys.h"

#include "platform/linux/ToolkitX11.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <map>
#include <vector>

namespace tavrisk {

namespace {

struct ModifierMapFree {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// The modifier bit Num Lock sets on this keyboard (Mod2 on most), 0 when no
// modifier holds it.
unsigned numLockMask(Display* display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    std::unique_ptr<XModifierKeymap, ModifierMapFree> map(XGetModifierMapping(display));
    if (!numLock || !map)
        return 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                return 1u << modifier;
        }
    }
    return 0;
}

unsigned xModifiers(unsigned modifiers)
{
    return ((modifiers & kHotkeyControl) ? ControlMask : 0u) | ((modifiers & kHotkeyShift) ? ShiftMask : 0u) |
           ((modifiers & kHotkeyAlt) ? Mod1Mask : 0u);
}

struct Combination {
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier bits
    unsigned numLock = 0;    // the Num Lock bit when it was grabbed

    std::vector<unsigned> lockStates() const {
        if (!numLock || numLock == LockMask)
            return {0, LockMask};
        return {0, LockMask, numLock, numLock | LockMask};
    }
    bool sameKeys(const Combination& other) const {
        return keycode == other.keycode && modifiers == other.modifiers;
    }
};

class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    X11GlobalHotkeys(Display* display, Window root) : display_(display), root_(root) {}
    ~X11GlobalHotkeys() override {
        while (!held_.empty())
            release(held_.begin()->first);
    }

    bool grab(int id, unsigned modifiers, unsigned long keySymbol) override;
    void release(int id) override;
    int pressedId(const QByteArray& eventType, void* message) const override;

private:
    bool heldElsewhere(const Combination& combination) const;
    void ungrab(const Combination& combination);

    Display* display_;
    Window root_;
    std::map<int, Combination> held_;
};

bool X11GlobalHotkeys::heldElsewhere(const Combination& combination) const
{
    // The server lets a client grab a combination it already holds, taking
    // it over silently; a second claim of ours must fail as another
    // program's would.
    for (const auto& entry : held_) {
        if (entry.second.sameKeys(combination))
            return true;
    }
    return false;
}

bool X11GlobalHotkeys::grab(int id, unsigned modifiers, unsigned long keySymbol)
{
    if (held_.count(id))
        return false;
    Combination combination;
    combination.keycode = XKeysymToKeycode(display_, KeySym(keySymbol));
    combination.modifiers = xModifiers(modifiers);
    combination.numLock = numLockMask(display_);
    if (combination.keycode == 0 || heldElsewhere(combination))
        return false;
    XErrorTrap trap(display_);
    for (unsigned locks : combination.lockStates())
        XGrabKey(display_, int(combination.keycode), combination.modifiers | locks, root_, False, GrabModeAsync,
                 GrabModeAsync);
    // BadAccess: another client holds one of the states.  None of ours may
    // stay behind, or that state would answer while the others do not.
    if (trap.takeError() != Success) {
        ungrab(combination);
        return false;
    }
    held_[id] = combination;
    return true;
}

void X11GlobalHotkeys::ungrab(const Combination& combination)
{
    for (unsigned locks : combination.lockStates())
        XUngrabKey(display_, int(combination.keycode), combination.modifiers | locks, root_);
    XFlush(display_);
}

void X11GlobalHotkeys::release(int id)
{
    const auto it = held_.find(id);
    if (it == held_.end())
        return;
    // Once the toolkit has closed its connection the server has dropped the
    // grabs itself.
    if (toolkitXDisplay() == display_)
        ungrab(it->second);
    held_.erase(it);
}

int X11GlobalHotkeys::pressedId(const QByteArray& eventType, void* message) const
{
    if (eventType != "xcb_generic_event_t" || !message)
        return -1;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    if ((generic->response_type & 0x7f) != XCB_KEY_PRESS)
        return -1;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->event != root_)
        return -1;
    constexpr unsigned kKeyModifiers = 0xff;  // Shift, Lock, Control, Mod1..Mod5; not the buttons
    for (const auto& entry : held_) {
        const Combination& c = entry.second;
        const unsigned state = press->state & kKeyModifiers & ~(unsigned(LockMask) | c.numLock);
        if (press->detail == c.keycode && state == c.modifiers)
            return entry.first;
    }
    return -1;
}

}  // namespace

std::unique_ptr<GlobalHotkeys> openGlobalHotkeys()
{
    Display* display = toolkitXDisplay();
    if (!display)
        return nullptr;
    return std::make_unique<X11GlobalHotkeys>(display, DefaultRootWindow(display));
}

}  // namespace tavrisk
