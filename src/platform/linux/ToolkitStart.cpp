#include "platform/ToolkitStart.h"

#include <QByteArray>
#include <QtGlobal>

namespace tavrisk {

void skipUnusedToolkitSetUp() {
    // Nothing here draws with OpenGL; probing GLX on the X connection costs
    // a few hundred milliseconds before the first window exists.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", QByteArray("none"));
}

}  // namespace tavrisk
