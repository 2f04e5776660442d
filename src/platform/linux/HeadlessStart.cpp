#include "platform/HeadlessStart.h"

#include <QByteArray>
#include <QtGlobal>

namespace tavrisk {

void allowHeadlessCommandLine(int argc) {
    if (argc <= 1 || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;  // the window mode needs a real screen; an explicit choice stands
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
}

}  // namespace tavrisk
