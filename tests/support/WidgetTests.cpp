#include "WidgetTests.h"

#include "platform/ToolkitStart.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tavrisk::test {
namespace {

// Notes every message box as it is shown and fails the running test with the
// text of one left open too long (WidgetTests.h).
class UnansweredBoxGuard : public QObject {
public:
    explicit UnansweredBoxGuard(QObject* parent) : QObject(parent) {
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, &UnansweredBoxGuard::closeOverdue);
        timer_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QElapsedTimer since;
                since.start();
                shown_.push_back({box, since});
            }
        }
        return false;
    }

private:
    struct Shown {
        QPointer<QMessageBox> box;
        QElapsedTimer since;
    };

    void closeOverdue() {
        std::vector<Shown> open;
        for (Shown& shown : shown_) {
            if (!shown.box || !shown.box->isVisible())
                continue;
            if (shown.since.elapsed() < kUnansweredBoxMs) {
                open.push_back(shown);
                continue;
            }
            ADD_FAILURE() << "a message box was left open for " << kUnansweredBoxMs / 1000
                          << " s, nobody answered it: \"" << shown.box->windowTitle().toStdString() << "\" - \""
                          << shown.box->text().toStdString() << "\"";
            // Declined: reject() ends the box's loop even where no button
            // would close it (a question without an escape button).
            QWidget* owner = shown.box->parentWidget();
            shown.box->reject();
            closeWaitingDialogs(owner);
        }
        shown_.swap(open);
    }

    // The dialogs the box was raised over wait for an answer the test never
    // planned to give (a dialog that refused its OK); the test has failed
    // already and must get back from them rather than sit there until its
    // time runs out.
    static void closeWaitingDialogs(QWidget* owner) {
        for (QWidget* w = owner ? owner->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
    }

    QTimer timer_;
    std::vector<Shown> shown_;
};

void guardAgainstUnansweredBoxes() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return;  // no widgets, no boxes
    application->installEventFilter(new UnansweredBoxGuard(application));
}

}  // namespace

// Installed whenever a test program makes its application object.
Q_COREAPP_STARTUP_FUNCTION(guardAgainstUnansweredBoxes)

WidgetDisplay::WidgetDisplay(const char* programName, int width, int height) : display_(width, height) {
    display_.exportToEnvironment();
    // The tests' environment asks for the offscreen platform; these tests
    // want the real one.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A desktop of high font resolution, as its settings tell the toolkit.
    const int dpi = qEnvironmentVariableIntValue("TAVRISK_TEST_XFT_DPI");
    if (dpi > 0)
        setFontResolution(display_, dpi);
    scaleOnlyWhenAsked();  // as the program does
    static int argc = 1;
    static char name[64];
    qstrncpy(name, programName, sizeof name);
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
}

WidgetDisplay::~WidgetDisplay() { delete application_; }

MessageBoxAnswerer::MessageBoxAnswerer(bool acceptQuestions) : acceptQuestions_(acceptQuestions) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    timer_.start();
}

void MessageBoxAnswerer::answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.append(box->windowTitle() + QLatin1Char('|') + box->text());
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
        return;
    }
    QAbstractButton* yes = box->defaultButton();
    for (QAbstractButton* button : box->buttons()) {
        if ((button == yes) == acceptQuestions_) {
            button->click();
            return;
        }
    }
    box->reject();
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
