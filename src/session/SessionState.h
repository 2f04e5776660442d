// The states of one recording session.  The numeric values are part of the
// contract with the scheduler, the tray menu and the hotkeys.
#pragma once

namespace tavrisk {

enum class SessionState : int {
    Recording = 0,
    Paused = 1,
    Stopped = 2,
    Idle = 3,
    Failed = 4,
    Scheduled = 5,
};

// Busy sessions refuse settings changes and new starts.
inline bool isBusy(SessionState s) {
    return s == SessionState::Recording || s == SessionState::Paused ||
           s == SessionState::Scheduled;
}

inline bool isRunning(SessionState s) {
    return s == SessionState::Recording || s == SessionState::Paused;
}

}  // namespace tavrisk
