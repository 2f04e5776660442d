/*
 * Forwards native application events to the registry and hands each recognised hotkey slot to the
 * callback; the callback's answer decides whether Qt sees the event.
 */
#include "ui/HotkeyEventFilter.h"

#include "ui/HotkeyRegistry.h"

#include <QCoreApplication>

namespace tavrisk {

HotkeyEventFilter::HotkeyEventFilter(const HotkeyRegistry& registry, std::function<bool(int)> onPress)
    : registry_(registry), onPress_(std::move(onPress)) {}

void HotkeyEventFilter::install() { QCoreApplication::instance()->installNativeEventFilter(this); }

bool HotkeyEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, NativeEventResult*)
{
    const int slot = registry_.slotPressed(eventType, message);
    // The callback runs only for a registered slot; true swallows the native event, false passes
    // it on.
    return slot != 0 && onPress_(slot);
}

}  // namespace tavrisk
