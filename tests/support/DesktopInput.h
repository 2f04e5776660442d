// What a user does on a test display: a tray host in its notification area,
// real pointer clicks and key presses (xdotool, through the XTEST extension),
// and windows found by their titles.
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrisk::test {

// Runs xdotool on `display`; returns its standard output, empty on failure.
QByteArray xdotool(const QString& display, const QStringList& args);
void clickAt(const QString& display, QPoint where, int button = 1);
void pressKeys(const QString& display, const QStringList& keys);
// Visible windows whose title is exactly `title`, as their geometries.
QList<QRect> windowsTitled(const QString& display, const QString& title);
// Gives the keyboard focus to the first visible window titled `title`.
bool focusWindowTitled(const QString& display, const QString& title);
// A picture of `area` of the display as a PNG file; a null area is the
// whole root window, every monitor.
bool grabArea(const QString& display, QRect area, const QString& pngPath);

// trayer docked at the display's bottom right, holding the system tray
// selection; icons docked into it line up from its left edge.
class TrayHost {
public:
    explicit TrayHost(const QString& display);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // The centre of the first docked icon, once an icon is docked (an empty
    // point when none came within `timeoutMs`).
    QPoint waitForIcon(int timeoutMs = 15000) const;
    // Whether an icon is docked now.
    bool hasIcon() const;

private:
    QRect panel() const;

    QString display_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace tavrisk::test
