// The keyboard of a test X display: key presses through XTEST, as a user's
// would arrive, and combinations held by another X client.
#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace tavrisk::test {

// X modifier bits, for ForeignKeyGrab.
enum XModifierBit : unsigned {
    kXShift = 1u << 0,
    kXLock = 1u << 1,     // Caps Lock
    kXControl = 1u << 2,
    kXMod1 = 1u << 3,     // Alt
    kXMod2 = 1u << 4,     // Num Lock on the default keyboard
};

// Presses and releases each combination in turn on `display` with xdotool
// ("ctrl+alt+x", "Num_Lock").  False when xdotool failed.
bool pressKeys(const QString& display, const QString& combinations);

// Another client's passive grab of KEYSYM with exactly `modifiers` on the
// root window, held for the object's life.
class ForeignKeyGrab {
public:
    ForeignKeyGrab(const QString& display, const QString& keysym, unsigned modifiers);
    ~ForeignKeyGrab();
    ForeignKeyGrab(const ForeignKeyGrab&) = delete;
    ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

    // Whether the server granted the grab.
    bool held() const { return held_; }

private:
    std::unique_ptr<QProcess> process_;
    bool held_ = false;
};

}  // namespace tavrisk::test
