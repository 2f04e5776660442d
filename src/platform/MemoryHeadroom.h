// Whether the process could still map this much more memory.  Some libraries
// end the process when an allocation fails (the toolkit's PDF writer among
// them); work that leans on them and can be left out is left out instead
// when the room is not there.  It sees the process's own address-space limit
// (ulimit -v), not how much the machine has free.
#pragma once

#include <cstddef>

namespace tavrisk {

bool memoryHeadroom(std::size_t bytes);

}  // namespace tavrisk
