// `tavrisk -verify REPORT [-key PUBLIC.pem] [-tsaCA CA.pem]`: checks a
// finished recording and prints one verdict a line.  Needs no display and
// touches no settings, run log or instance socket.
#pragma once

namespace tavrisk {

// True when the arguments ask for a check rather than a recording.
bool isVerifyRun(int argc, char* argv[]);
// Runs the check; the process's exit status (0: everything holds).
int runVerifyCommand(int argc, char* argv[]);

}  // namespace tavrisk
