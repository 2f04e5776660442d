// Which of the toolkit's platforms the program starts on: the session's own
// (Wayland or X11), and for a command-line run the off-screen one after
// them, so that the stop request and the help text work where no display
// server is reachable and a recording that needs one fails with its own
// message instead of the toolkit aborting.
#pragma once

namespace tavrisk {

// Call before the application object exists; argc is main's.  An explicit
// choice in the environment stands.
void allowHeadlessCommandLine(int argc);

}  // namespace tavrisk
