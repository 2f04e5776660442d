// Which key of the keyboard produces a Qt key code, in the system's own
// naming of keys (an X keysym on X11).
#pragma once

#include <QMap>

namespace tavrisk {

// Qt key code -> the system's code of the key that produces it; a shifted
// symbol maps to its unshifted key ('!' to the key of '1'), since a hotkey
// claims a physical key.  Ordered by Qt key code; built once, read-only.
const QMap<int, unsigned long>& keySymbolTable();

}  // namespace tavrisk
