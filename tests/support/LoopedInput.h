// Real mouse and key input on a test display (xdotool), for tests whose own
// process draws the windows: the caller's event loop keeps turning while the
// input is sent and while it waits for what the input caused.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavrisk::test {

// Runs "xdotool ARGS..." on the display; false when it failed.
bool runXdotool(const QString& display, const QStringList& args);

// Turns this process's event loop (deferred deletions included) until the
// condition holds; false when `timeoutMs` passed first.
bool spinEventsUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Turns the event loop for a while, for input that should change nothing.
void spinEventsFor(int ms);

}  // namespace tavrisk::test
