// Raises this process's scheduling priority; a refusal is not an error.
#pragma once

namespace tavrisk {

void raiseProcessPriority();

}  // namespace tavrisk
