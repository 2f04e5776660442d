// The arrangement of the displays that make up the desktop: which one is
// primary and where each one sits.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrisk {

// A display that is part of the desktop.
struct AttachedDisplay {
    int index = 0;  // the system's numbering of its display outputs, from 0
    QString name;
    // Top-left corner relative to the primary display's top-left, so a
    // display left of or above the primary has a negative coordinate.  None
    // when the display's current mode cannot be read.
    std::optional<QPoint> position;
};

class DisplayLayout {
public:
    virtual ~DisplayLayout() = default;

    virtual std::vector<AttachedDisplay> attachedDisplays() = 0;

    // Makes the display `primaryIndex` primary (-1 keeps the primary) and
    // places every display named in `positions` (index -> top-left); the
    // positions are relative to each other, the layout is moved as a whole so
    // that it starts at the desktop's origin.  Displays not named stay where
    // they are.  All of it takes effect at once; false when the system
    // refused.
    virtual bool apply(int primaryIndex, const std::map<int, QPoint>& positions) = 0;
};

// One monitor as the display shows it, in the display's own pixels (device
// pixels) and root-window coordinates, which never go below zero on X11.
struct MonitorArea {
    QString name;
    QRect geometry;
    // The geometry less what the desktop's panels reserve (its work area).
    QRect workArea;
    bool primary = false;
};

// The monitors of the given display (empty: the default one) in the order
// the system lists its outputs; exactly one is primary (the first when the
// system names none).  Empty when the display cannot be reached or has no
// such extension, and in a session without an X display.
std::vector<MonitorArea> readMonitors(const QByteArray& displayName = QByteArray());

// The layout of the given display (empty: the default one); nullptr when
// there is none to reach.
std::unique_ptr<DisplayLayout> openDisplayLayout(const QByteArray& displayName = QByteArray());

}  // namespace tavrisk
