#include "platform/linux/ToolkitX11.h"

#include <QGuiApplication>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QtGui/qguiapplication_platform.h>
#else
#include <QX11Info>
#endif

namespace tavrisk {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
namespace {

QNativeInterface::QX11Application* toolkitX11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

}  // namespace

Display* toolkitXDisplay() {
    QNativeInterface::QX11Application* x11 = toolkitX11();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* toolkitXcbConnection() {
    QNativeInterface::QX11Application* x11 = toolkitX11();
    return x11 ? x11->connection() : nullptr;
}
#else
Display* toolkitXDisplay() { return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr; }

xcb_connection_t* toolkitXcbConnection() { return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr; }
#endif

}  // namespace tavrisk
