// Hands the presses of registered hotkeys, which arrive as native events of
// the application, to whoever acts on them.
#pragma once

#include "tools/ToolkitEvents.h"

#include <QAbstractNativeEventFilter>
#include <functional>

namespace tavrisk {

class HotkeyRegistry;

class HotkeyEventFilter final : public QAbstractNativeEventFilter {
public:
    // `onPress` gets the slot pressed and says whether the event is used up.
    HotkeyEventFilter(const HotkeyRegistry& registry, std::function<bool(int slot)> onPress);
    // Installs itself on the application; the base destructor removes it.
    void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, NativeEventResult* result) override;

private:
    const HotkeyRegistry& registry_;
    std::function<bool(int)> onPress_;
};

}  // namespace tavrisk
