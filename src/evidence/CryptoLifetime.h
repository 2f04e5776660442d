// libcrypto frees its locks in an exit handler of its own, which runs before
// any handler registered earlier.  A recording finished on the way out (the
// display gone, exit() called) still hashes and signs, so the library must
// stay usable until the process is gone.
#pragma once

namespace tavrisk {

// Call first thing in main, before anything uses libcrypto.
void keepCryptoUntilExit();

}  // namespace tavrisk
