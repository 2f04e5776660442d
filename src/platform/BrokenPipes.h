// A write into a pipe or socket nobody reads any more (a caller that piped
// standard error into `head` and has gone, a display connection cut off)
// would end the process with SIGPIPE, in the middle of a file and before any
// report.  Caught, the write fails with EPIPE instead, which the writer deals
// with as with any write that cannot be done.
#pragma once

namespace tavrisk {

void treatBrokenPipeAsWriteError();

}  // namespace tavrisk
