// Names the calling thread, so that logs, debuggers and ThreadSanitizer
// reports say which worker a thread is.
#pragma once

namespace tavrisk {

// At most 15 characters are kept (the kernel's limit); longer names are cut.
void nameCurrentThread(const char* name);

}  // namespace tavrisk
