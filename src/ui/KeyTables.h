// Names of the keys a hotkey may use, and the conversions between a stored
// key list (Qt key codes, as SRConfig.json holds them) and the text the
// settings dialog shows ("Ctrl + Alt + X").
#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace tavrisk {

// Qt key code -> display name of a key proper: letters, digits, punctuation
// and the navigation and lock keys.  A shifted symbol carries the name of its
// unshifted key ("!" is named "1"), since both are the same physical key.
// Ordered by key code; built once and read-only afterwards.
const QMap<int, QString>& keyNameTable();

// Qt key code -> display name of F1..F20, Ctrl, Shift and Alt.
const QMap<int, QString>& modifierNameTable();

// "Ctrl + Alt + X" for {Control, Alt, X}.  A key without a name in either
// table makes the whole text `defaultText`, so the field never shows half a
// combination.
QString formatKeyList(const QList<int>& keys, const QString& defaultText);

// The reverse of formatKeyList: each "+"-separated, trimmed part is looked up
// by name, modifiers first; a name shared by a pair of keys gives the lower
// key code ("1" gives '!', 33).  A part with no known name gives Ctrl+Alt+X.
QList<int> parseKeyText(const QString& text);

}  // namespace tavrisk
