/*
 * Builds the ScreenTable from a list of screens. primaryFirst reorders them, desktopGeometry sizes
 * the desktop and taskbarEdgeOf reads the task bar from the primary's available area, each step
 * being logged. desktopScreens gives the list in device pixels: from the X server's monitors under
 * xcb, otherwise from the toolkit's screens scaled through DesktopMapping. applicationScreens
 * gives the toolkit's logical list. taskbarEdge and sameSizeScreens are read back from the
 * previous table, so their values depend on earlier refreshes.
 */
#include "tools/ScreenTable.h"

#include "base/RunLog.h"
#include "platform/DisplayLayout.h"
#include "tools/ScreenTableMapping.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tavrisk {
namespace {

// The primary screen first, then the others in the system's order.  The
// system normally lists the primary screen first already.
std::vector<ScreenGeometry> primaryFirst(const std::vector<ScreenGeometry>& screens) {
    // std::rotate moves only the primary to the front: [A, B*, C] becomes [B*, A, C].
    std::vector<ScreenGeometry> ordered = screens;
    const auto primary = std::find_if(ordered.begin(), ordered.end(),
                                      [](const ScreenGeometry& s) { return s.primary; });
    if (primary != ordered.end())
        std::rotate(ordered.begin(), primary, primary + 1);
    return ordered;
}

bool anyScreenNegative(const std::vector<ScreenGeometry>& screens) {
    return std::any_of(screens.begin(), screens.end(), [](const ScreenGeometry& s) {
        return s.geometry.left() < 0 || s.geometry.top() < 0;
    });
}

// The desktop reaches from its origin to the farthest screen edge, as the
// root window does; a screen at a negative position widens it too.
QRect desktopGeometry(const std::vector<ScreenGeometry>& screens) {
    QRect united;
    for (const ScreenGeometry& s : screens)
        united = united.united(s.geometry);
    // Uniting with the origin pixel starts the desktop at (0, 0): a lone 1920 x 1080 screen at
    // (1920, 0) gives a 3840-wide desktop. No screens give an empty rectangle.
    return united.isEmpty() ? united : united.united(QRect(0, 0, 1, 1));
}

// The first rule that holds wins, so a task bar on the left stays "left" even
// when the available area is also shorter.
int taskbarEdgeOf(const QRect& primary, const QRect& available, int previous) {
    if (available.left() > primary.left())
        return kTaskbarLeft;
    if (available.top() > primary.top())
        return kTaskbarTop;
    if (available.width() < primary.width())
        return kTaskbarRight;
    if (available.height() < primary.height())
        return kTaskbarBottom;
    return previous;
}

void logPrimaryScreen(const QRect& r) {
    logLine(kInfo, "主屏幕的宽: ", r.width(), " 高: ", r.height(), " x: ", r.left(), " y: ", r.top());
}

void logOtherScreen(int number, const QRect& r) {
    logLine(kInfo, "第", number, "块屏幕的宽: ", r.width(), " 高: ", r.height(), " x: ", r.left(),
            " y: ", r.top());
}

}  // namespace

void refreshScreens(ScreenTable& table, const std::vector<ScreenGeometry>& screens) {
    const std::vector<ScreenGeometry> ordered = primaryFirst(screens);
    // Only the maps are cleared; taskbarEdge and sameSizeScreens keep their old values as inputs.
    table.screenRects.clear();
    table.availableRects.clear();

    table.screenCount = static_cast<int>(ordered.size());
    logLine(kInfo, "屏幕数量: ", table.screenCount);
    const QRect desktop = desktopGeometry(ordered);
    table.desktopWidth = desktop.width();
    table.desktopHeight = desktop.height();
    // With no screens the desktop is 0 x 0 and both primary rectangles are null.
    if (ordered.empty()) {
        table.primaryRect = table.primaryAvailableRect = QRect();
        table.screenAtNegativePosition = false;
        return;
    }

    table.primaryRect = ordered.front().geometry;
    table.screenAtNegativePosition = anyScreenNegative(ordered);
    logPrimaryScreen(table.primaryRect);
    table.screenRects[0] = table.primaryRect;
    // The other screens are logged from number 2, the primary counting as 1.
    for (int i = 1; i < table.screenCount; ++i) {
        const QRect& r = ordered[i].geometry;
        logOtherScreen(i + 1, r);
        table.screenRects[i] = r;
        // Only cleared here and never set, so one size mismatch in any refresh remains.
        if (r.size() != table.primaryRect.size())
            table.sameSizeScreens = false;
    }

    table.primaryAvailableRect = ordered.front().availableGeometry;
    for (int i = 0; i < table.screenCount; ++i)
        table.availableRects[i] = ordered[i].availableGeometry;

    table.taskbarEdge = taskbarEdgeOf(table.primaryRect, table.primaryAvailableRect, table.taskbarEdge);
    logLine(kInfo, "是否完美屏幕: ", table.sameSizeScreens ? "是" : "否");
    logLine(kInfo, "任务栏位置: ", table.taskbarEdge);
}

std::vector<ScreenGeometry> desktopScreens() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::vector<ScreenGeometry> screens;
        for (const MonitorArea& m : readMonitors())
            screens.push_back({m.geometry, m.workArea, m.primary});
        // An empty answer from the display server falls back to the toolkit's screens, with a
        // warning.
        if (!screens.empty())
            return screens;
        logLine(kWarning, "无法从显示服务器读取屏幕布局, 使用工具包的屏幕");
    }
    std::vector<ScreenGeometry> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const DesktopMapping mapping = DesktopMapping::ofApplication();
    const QList<QScreen*> listed = QGuiApplication::screens();
    for (int i = 0; i < listed.size(); ++i) {
        // Index i matches the toolkit's i-th screen because ofApplication lists the toolkit's
        // screens first, in the same order.
        const ScaledScreen& scaled = mapping.screens()[size_t(i)];
        const QRect geometry = scaled.device();
        // The toolkit's available area is made relative to its screen, scaled and placed at the
        // screen's device corner. Example: ratio 2 and 1920 x 1040 available at the screen's
        // corner become 3840 x 2080.
        const QRect available = WindowPixels{geometry.topLeft(), scaled.ratio}.toDevice(
            listed[i]->availableGeometry().translated(-listed[i]->geometry().topLeft()));
        screens.push_back({geometry, available, listed[i] == primary});
    }
    return screens;
}

std::vector<ScreenGeometry> applicationScreens() {
    std::vector<ScreenGeometry> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry(), screen == primary});
    return screens;
}

void refreshScreens(ScreenTable& table) {
    refreshScreens(table, desktopScreens());
}

}  // namespace tavrisk
