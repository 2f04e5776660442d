#include "platform/BrokenPipes.h"

#include <signal.h>

namespace tavrisk {
namespace {

void ignoreBrokenPipe(int) {}

}  // namespace

// A handler that does nothing rather than SIG_IGN: an ignored signal stays
// ignored in the programs this one starts (a file manager, a shell script),
// a caught one goes back to its default there.
void treatBrokenPipeAsWriteError() {
    struct sigaction action {};
    action.sa_handler = ignoreBrokenPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace tavrisk
