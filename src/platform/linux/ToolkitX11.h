// The toolkit's own connection to the X server, asked the same way whether
// the program is built with Qt 5 (its X11 extras) or Qt 6 (its native
// interface).  Both are null when the toolkit does not run on X11.
#pragma once

// (Declared as Xlib and xcb do, without their macros.)
typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace tavrisk {

Display* toolkitXDisplay();
xcb_connection_t* toolkitXcbConnection();

}  // namespace tavrisk
