// Opening a connection to the X display or to the sound server runs through
// libXau (the sound server's client library looks for its server on the X
// display, too), which keeps one buffer for the whole process and frees it
// under a second thread that opens a connection at the same moment.  Every
// such opening in the program holds this lock meanwhile.
#pragma once

#include <mutex>

namespace tavrisk {

std::mutex& connectionOpeningLock();

}  // namespace tavrisk
