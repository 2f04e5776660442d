// Who made a recording, as the system knows it: for the evidence summary.
#pragma once

#include <QString>

namespace tavrisk {

// The login name of the process's user ("uid N" when it has none).
QString currentUserName();
// The machine's host name.
QString currentHostName();

}  // namespace tavrisk
