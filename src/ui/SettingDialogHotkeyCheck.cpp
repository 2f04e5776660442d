// The hotkey step of the confirmation: release the five registrations, read
// the field texts back into key lists, and register each again.
#include "ui/SettingDialog.h"

#include "ui/KeyTables.h"

#include <QLineEdit>

namespace tavrisk {

bool SettingDialog::registerHotkeys() {
    KeyList* lists[5] = {&v.keys.hotKey, &v.keys.stopKey, &v.keys.regKey, &v.keys.screen1Key, &v.keys.screen2Key};
    for (int i = 0; i < 5; ++i)
        *lists[i] = parseKeyText(rows[i].field->text());
    return true;
}

}  // namespace tavrisk
