#include "platform/ToolkitStart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

namespace tavrisk {

void skipUnusedToolkitSetUp() {
    // Nothing here draws with OpenGL; probing GLX on the X connection costs
    // a few hundred milliseconds before the first window exists.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", QByteArray("none"));
}

void scaleOnlyWhenAsked() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
#endif
}

void useUtf8ForSystemText() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
#endif
}

}  // namespace tavrisk
