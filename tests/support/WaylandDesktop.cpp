/*
 * Starts a Wayland desktop, Sway or GNOME, through a helper script and times how long that start
 * takes. It keeps what the script reports: the variables to export and two file paths, one that
 * gains a line per call to the screen chooser and one holding the chooser's next answer. Other
 * calls pass commands to the same script ("content", "crash-backend", "grant").
 * exportToEnvironment copies the saved variables into the process environment and drops DISPLAY.
 */
#include "TestServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tavrisk::test {

WaylandDesktop::WaylandDesktop(int width, int height, int secondWidth, int secondHeight)
    : kind_(Kind::Sway), script_("wayland-desktop.sh", "wayland") {
    // Outputs are given as "WIDTHxHEIGHT"; a second one is added only when both of its sides are
    // positive, so 1920, 1080, 0, 0 starts a single 1920x1080 output.
    QStringList sizes{QString("%1x%2").arg(width).arg(height)};
    if (secondWidth > 0 && secondHeight > 0)
        sizes.append(QString("%1x%2").arg(secondWidth).arg(secondHeight));
    QElapsedTimer clock;
    clock.start();
    takeValues(script_.run("start", sizes));
    // Wall time of the whole "start" run, including the script's own waiting for the desktop to
    // come up.
    startupMs_ = int(clock.elapsed());
}

// The GNOME kind uses its own script; any other kind falls back to the Sway script, always with
// one output.
WaylandDesktop::WaylandDesktop(Kind kind, int width, int height)
    : kind_(kind), script_(kind == Kind::Gnome ? "gnome-desktop.sh" : "wayland-desktop.sh",
                           kind == Kind::Gnome ? "gnome" : "wayland") {
    QElapsedTimer clock;
    clock.start();
    takeValues(script_.run("start", {QString("%1x%2").arg(width).arg(height)}));
    startupMs_ = int(clock.elapsed());
}

// Checks the programs in the listed order and names the first one that is not executable; an empty
// string means all are present.
QString WaylandDesktop::missing(Kind kind) {
    const QStringList programs = kind == Kind::Gnome
        ? QStringList{"/usr/bin/gnome-shell", "/usr/libexec/xdg-desktop-portal-gnome", "/usr/libexec/xdg-desktop-portal"}
        : QStringList{"/usr/bin/sway", "/usr/libexec/xdg-desktop-portal-wlr", "/usr/libexec/xdg-desktop-portal"};
    for (const QString& program : programs)
        if (!QFileInfo(program).isExecutable())
            return program + " is not installed (scripts/install-deps installs it)";
    return {};
}

// operator[] turns an absent key into an empty string, so only the runtime directory and the
// display are required; every other value may come back empty.
void WaylandDesktop::takeValues(std::map<QString, QString> values) {
    const QString runtime = values["XDG_RUNTIME_DIR"];
    if (runtime.isEmpty() || values["WAYLAND_DISPLAY"].isEmpty())
        throw std::runtime_error("the desktop's script gave no display");
    // Absolute, so that the program may keep a runtime directory of its own.
    environment_["WAYLAND_DISPLAY"] = runtime + "/" + values["WAYLAND_DISPLAY"];
    environment_["DBUS_SESSION_BUS_ADDRESS"] = values["DBUS_SESSION_BUS_ADDRESS"];
    environment_["XDG_SESSION_TYPE"] = values["XDG_SESSION_TYPE"];
    environment_["XDG_CURRENT_DESKTOP"] = values["XDG_CURRENT_DESKTOP"];
    // Both are file paths, read by chooserCalls and written by setChooserOutput.
    chooserCalls_ = values["CHOOSER_CALLS"];
    chooserAnswer_ = values["CHOOSER_ANSWER"];
}

void WaylandDesktop::startMovingContent() { script_.run("content"); }

void WaylandDesktop::crashPortalBackend() { script_.run("crash-backend"); }

int WaylandDesktop::chooserCalls() const {
    QFile calls(chooserCalls_);
    // One line per call, so the count of newlines is the count of calls; an absent or unreadable
    // file counts as 0.
    return calls.open(QIODevice::ReadOnly) ? calls.readAll().count('\n') : 0;
}

void WaylandDesktop::setChooserRefuses(bool refuses) { setChooserOutput(refuses ? "refuse" : "HEADLESS-1"); }

void WaylandDesktop::setChooserOutput(const QString& output) {
    QFile answer(chooserAnswer_);
    // Truncated so the file holds only the latest answer, ended by a newline.
    if (!answer.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the chooser's answer");
    answer.write(output.toUtf8() + "\n");
}

void WaylandDesktop::grantInAdvance(const QString& token) {
    if (kind_ != Kind::Gnome)
        throw std::runtime_error("only the GNOME desktop takes a grant in advance");
    script_.run("grant", {token});
}

void WaylandDesktop::exportToEnvironment() const {
    for (const auto& [name, value] : environment_)
        qputenv(name.toLocal8Bit(), value.toLocal8Bit());
    // Without DISPLAY, anything started afterwards finds only the Wayland display.
    qunsetenv("DISPLAY");
}

}  // namespace tavrisk::test
