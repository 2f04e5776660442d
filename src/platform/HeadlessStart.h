// Lets a command-line run work where no display server is reachable: the
// stop request and the help text need no screen, and a recording that needs
// one then fails with its own message instead of the toolkit aborting.
#pragma once

namespace tavrisk {

// Call before the application object exists; argc is main's.
void allowHeadlessCommandLine(int argc);

}  // namespace tavrisk
