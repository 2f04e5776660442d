#include "WidgetTests.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace tavrisk::test {

WidgetDisplay::WidgetDisplay(const char* programName, int width, int height) : display_(width, height) {
    display_.exportToEnvironment();
    // The tests' environment asks for the offscreen platform; these tests
    // want the real one.
    qputenv("QT_QPA_PLATFORM", "xcb");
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

bool saveWindowPicture(QWidget* window, const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    return screen->grabWindow(window->winId()).save(path, "PNG");
}

}  // namespace tavrisk::test
