// Real input on a test X display, as a user gives it: the pointer and the
// keyboard through xdotool (XTEST), and the close request a window manager
// sends for Alt+F4.  Every call names its display, so nothing reaches the
// user's own session.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrisk::test {

// Runs xdotool on `display`; its trimmed standard output, empty on failure.
QString xdotool(const QString& display, const QStringList& args, int timeoutMs = 20000);

// The first mapped window whose name is exactly `name`; 0 when none.
unsigned long findWindow(const QString& display, const QString& name);
// Polls for such a window; 0 when none appeared within the time.
unsigned long waitForWindow(const QString& display, const QString& name, int timeoutMs = 15000);

// The window's place and size on the screen.
QRect windowGeometry(const QString& display, unsigned long window);

void movePointer(const QString& display, const QPoint& at);
void clickAt(const QString& display, const QPoint& at);
// A key on the window that has the focus, e.g. "Return".
void pressKey(const QString& display, const QString& key);
// Waits for the window `name`, gives it the focus and presses `key` there;
// false when no such window appeared.
bool answerWindow(const QString& display, const QString& name, const QString& key, int timeoutMs = 15000);

// Every window on `display`, mapped or not and at any depth, that names the
// process `pid` as its owner (_NET_WM_PID, which the toolkit sets on each
// window it makes); none when the display cannot be opened.
std::optional<std::vector<unsigned long>> windowsOfProcess(const QString& display, qint64 pid);

// What a window manager sends on Alt+F4: WM_DELETE_WINDOW through
// WM_PROTOCOLS.  False when the display cannot be opened.
bool requestClose(const QString& display, unsigned long window);

}  // namespace tavrisk::test
