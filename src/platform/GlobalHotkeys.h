// System-wide key combinations delivered to the program whichever window has the focus.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <functional>
#include <memory>

namespace tavrisk {

class GlobalHotkeys {
public:
    using Handler = std::function<void(int id)>;
    virtual ~GlobalHotkeys() = default;
    // Grabs the combination (Qt key codes, modifiers first) under `id`; false
    // when it cannot be had, for example because another program holds it.
    virtual bool registerHotkey(int id, const QList<int>& qtKeys) = 0;
    virtual void unregisterHotkey(int id) = 0;
    // The filter to install in the application; it calls `handler` with the id.
    virtual QAbstractNativeEventFilter* eventFilter(Handler handler) = 0;
};

std::unique_ptr<GlobalHotkeys> createGlobalHotkeys();

}  // namespace tavrisk
