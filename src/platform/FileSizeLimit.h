// A file-size limit (ulimit -f) reached while writing would end the process
// with SIGXFSZ, before any file is closed or any report written.  Ignored,
// the write fails with EFBIG instead, and that reaches the code that deals
// with a write that cannot be done, as a full disk does.
#pragma once

namespace tavrisk {

void treatFileSizeLimitAsWriteError();

}  // namespace tavrisk
