// Start-up work of the toolkit that the program never uses: skipped, so the
// path from the start to the first recorded frame stays short.
#pragma once

namespace tavrisk {

// Call before the application object exists.  An explicit choice in the
// environment stands.
void skipUnusedToolkitSetUp();

// Call before the application object exists.  Qt 5 is told to scale windows
// only when QT_SCALE_FACTOR asks for it, not by the screen's resolution.
// Qt 6 always scales by the screen's resolution and has no such choice; the
// picture mapping follows the screen's device pixel ratio either way.
void scaleOnlyWhenAsked();

// Names of files, window titles and every other text the toolkit hands the
// system are UTF-8 whatever the locale says: a run under LANG=C (a service,
// a script, `env -i`) still writes Chinese file names and titles right.
// Qt 6 does so by itself.
void useUtf8ForSystemText();

}  // namespace tavrisk
