// Start-up work of the toolkit that the program never uses: skipped, so the
// path from the start to the first recorded frame stays short.
#pragma once

namespace tavrisk {

// Call before the application object exists.  An explicit choice in the
// environment stands.
void skipUnusedToolkitSetUp();

}  // namespace tavrisk
