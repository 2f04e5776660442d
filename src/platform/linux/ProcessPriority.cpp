#include "platform/ProcessPriority.h"

#include <sys/resource.h>

namespace tavrisk {

void raiseProcessPriority() {
    // Without CAP_SYS_NICE this is refused; the program runs on at its old priority.
    (void)setpriority(PRIO_PROCESS, 0, -10);
}

}  // namespace tavrisk
