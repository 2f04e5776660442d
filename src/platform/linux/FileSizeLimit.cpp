/*
 * Ignores SIGXFSZ, so an oversized write fails with EFBIG rather than ending the process.
 */
#include "platform/FileSizeLimit.h"

#include <csignal>

namespace tavrisk {

void treatFileSizeLimitAsWriteError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tavrisk
