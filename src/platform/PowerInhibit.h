// Keeps the display and the system awake for the rest of the process's life.
#pragma once

namespace tavrisk {

// Asks the desktop's idle inhibitor and the login manager not to blank or
// suspend.  Silent when neither service is reachable.  Callable before the
// application object exists: the requests are then made as it is created.
void inhibitIdleAndSleep();

}  // namespace tavrisk
