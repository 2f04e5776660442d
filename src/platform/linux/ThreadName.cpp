#include "platform/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace tavrisk {

void nameCurrentThread(const char* name) {
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);  // a refusal only loses the label
}

}  // namespace tavrisk
