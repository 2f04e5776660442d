// A still picture of part of the desktop, for the region overlay, the window
// picker and screenshots.  On X11 the display's own grab; in a Wayland
// session, where a client sees no other client's windows, a picture of the
// portal's screen cast (the user is asked unless the restore token holds).
#pragma once

#include <QImage>
#include <QRect>

namespace tavrisk {

// `area` in device pixels of the desktop, the picture one pixel for each;
// null when no picture could be had.  Needs the toolkit's application
// object.
QImage grabDesktop(const QRect& area);

}  // namespace tavrisk
