#include "WidgetTests.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace tavrisk::test {

WidgetDisplay::WidgetDisplay(const char* programName, int width, int height) : display_(width, height) {
    display_.exportToEnvironment();
    // The tests' environment asks for the offscreen platform; these tests
    // want the real one.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A desktop of high font resolution, as its settings tell the toolkit.
    const int dpi = qEnvironmentVariableIntValue("TAVRISK_TEST_XFT_DPI");
    if (dpi > 0)
        setFontResolution(display_, dpi);
    // As the program does: only QT_SCALE_FACTOR scales its windows.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    static int argc = 1;
    static char name[64];
    qstrncpy(name, programName, sizeof name);
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
}

WidgetDisplay::~WidgetDisplay() { delete application_; }

MessageBoxAnswerer::MessageBoxAnswerer() {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    timer_.start();
}

void MessageBoxAnswerer::answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.append(box->windowTitle() + QLatin1Char('|') + box->text());
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->close();
}

// Xft.dpi in the display's resource database, read by the toolkit at start.
void setFontResolution(const XDisplay& display, int dpi) {
    QProcess xrdb;
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-display"), display.name(), QStringLiteral("-merge")});
    xrdb.write(QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1());
    xrdb.closeWriteChannel();
    if (!xrdb.waitForFinished(10000) || xrdb.exitCode() != 0)
        qFatal("xrdb could not set Xft.dpi on %s", qPrintable(display.name()));
}


bool saveWindowPicture(QWidget* window, const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    return screen->grabWindow(window->winId()).save(path, "PNG");
}

}  // namespace tavrisk::test
