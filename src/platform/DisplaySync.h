// Waiting for the display server to catch up with our own requests, so that
// windows we just hid are really off the screen before it is photographed.
#pragma once

namespace tavrisk {

// Sends what the toolkit has queued and waits for the server to answer a
// request made after it: on X11 every unmap before it has been carried out.
// Elsewhere (a Wayland compositor draws when it likes) it returns at once.
void syncWithDisplayServer();

}  // namespace tavrisk
