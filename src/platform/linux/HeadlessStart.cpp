#include "platform/HeadlessStart.h"

#include "platform/ScreenCast.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

namespace tavrisk {

void allowHeadlessCommandLine(int argc) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    // The toolkit tries each in turn and takes the first that connects.
    QByteArrayList platforms;
    if (screenBackend() == ScreenBackend::ScreenCastPortal)
        platforms.append("wayland");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms.append("xcb");
    if (argc > 1)
        platforms.append("offscreen");
    if (!platforms.isEmpty())
        qputenv("QT_QPA_PLATFORM", platforms.join(';'));
}

}  // namespace tavrisk
