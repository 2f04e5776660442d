/*
 * Hands the GUI thread's queued wake-up to the gate's job loop.
 */
#include "session/SessionSegmentsGuiCall.h"

namespace tavrisk {

void GuiCallTarget::runPending() { gate_.runPending(); }

}  // namespace tavrisk
