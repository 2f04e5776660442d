/*
 * Drives a test X display from outside. Searching for windows, reading their geometry, moving the
 * pointer and pressing keys go through xdotool, with DISPLAY set for each run. Finding a process's
 * windows by _NET_WM_PID and sending WM_DELETE_WINDOW go through Xlib directly; each of these
 * calls opens its own connection and closes it before returning.
 */
#include "XInput.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavrisk::test {

QString xdotool(const QString& display, const QStringList& args, int timeoutMs) {
    QProcess process;
    // xdotool has no display option; it reads the variable when it starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start("xdotool", args);
    // A timed-out run is killed and reaped, waiting at most 5 s; it returns empty, as does a
    // non-zero exit, so callers cannot tell a failure from empty output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return ok ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

unsigned long findWindow(const QString& display, const QString& name) {
    // Escaped and anchored, so a search for "Save" does not match "Save As" or a name containing
    // regex characters.
    const QString pattern = "^" + QRegularExpression::escape(name) + "$";
    const QString ids = xdotool(display, {"search", "--onlyvisible", "--name", pattern});
    // xdotool prints one id per line; the first is taken, and text that is not a number gives 0.
    return ids.isEmpty() ? 0 : ids.split('\n').first().toULong();
}

unsigned long waitForWindow(const QString& display, const QString& name, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const unsigned long window = findWindow(display, name))
            return window;
        // Time is checked only after a search, so the wait can run over timeoutMs by up to one
        // search plus 100 ms.
        if (waited.elapsed() > timeoutMs)
            return 0;
        QThread::msleep(100);
    }
}

QRect windowGeometry(const QString& display, unsigned long window) {
    const QString shell = xdotool(display, {"getwindowgeometry", "--shell", QString::number(window)});
    auto value = [&shell](const char* key) {
        // --shell prints lines like "X=10"; a missing key reads as 0, so a failed query gives an
        // empty rectangle at the origin.
        const QRegularExpressionMatch m = QRegularExpression(QString("^%1=(-?\\d+)$").arg(key),
                                                             QRegularExpression::MultilineOption)
                                              .match(shell);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

void movePointer(const QString& display, const QPoint& at) {
    xdotool(display, {"mousemove", QString::number(at.x()), QString::number(at.y())});
}

void clickAt(const QString& display, const QPoint& at) {
    movePointer(display, at);
    // Button 1 is clicked wherever the pointer now is, which is why the move comes first.
    xdotool(display, {"click", "1"});
}

void pressKey(const QString& display, const QString& key) { xdotool(display, {"key", key}); }

bool answerWindow(const QString& display, const QString& name, const QString& key, int timeoutMs) {
    const unsigned long window = waitForWindow(display, name, timeoutMs);
    if (!window)
        return false;
    // No window manager hands out the focus on a bare server.
    xdotool(display, {"windowfocus", "--sync", QString::number(window)});
    // --sync waits until the focus has moved, so the key reaches this window.
    pressKey(display, key);
    return true;
}

namespace {

// A window may go away while the tree is walked; it is then no one's.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// True only when the window's property is one 32-bit CARDINAL equal to pid; a missing property
// leaves data null and gives false.
bool ownedBy(Display* x, Window window, Atom pidAtom, unsigned long pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return false;
    // Format 32 comes as longs, whatever their width.
    const bool owned = type == XA_CARDINAL && format == 32 && count == 1 &&
                       *reinterpret_cast<const unsigned long*>(data) == pid;
    XFree(data);
    return owned;
}

void collectWindowsOf(Display* x, Window window, Atom pidAtom, unsigned long pid, std::vector<unsigned long>& found) {
    // Depth-first, each window before its children, so found lists parents ahead of their
    // descendants.
    if (ownedBy(x, window, pidAtom, pid))
        found.push_back(window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails for a window that vanished during the walk; its error goes to ignoreXError and the
    // subtree is skipped.
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        collectWindowsOf(x, children[i], pidAtom, pid, found);
    if (children)
        XFree(children);
}

}  // namespace

std::optional<std::vector<unsigned long>> windowsOfProcess(const QString& display, qint64 pid) {
    Display* x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return std::nullopt;
    // Installed for the whole walk so a vanished window does not end the process.
    const XErrorHandler previous = XSetErrorHandler(ignoreXError);
    std::vector<unsigned long> found;
    collectWindowsOf(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WM_PID", False), static_cast<unsigned long>(pid),
                     found);
    // Flushes every queued request and its errors while ignoreXError is still the handler.
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return found;
}

// True means only that the message was sent, not that the window closed.
bool requestClose(const QString& display, unsigned long window) {
    Display* x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // l[0] names the protocol and l[1] is its timestamp, as a window manager fills them.
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the event to the client that created the window, which is how a
    // window manager's request arrives.
    XSendEvent(x, window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

}  // namespace tavrisk::test
