// Pictures of the region overlay for the documentation, taken with real
// mouse input on the X display named by DISPLAY, else on a private one:
//   region_screenshots OUTPUT_DIR [SUFFIX]
// SUFFIX ends each name before ".png" ("-x2" for a run under
// QT_SCALE_FACTOR=2).  Not a test: it asserts nothing, it only shows.
#include "DesktopInput.h"
#include "LoopedInput.h"
#include "TestServices.h"
#include "platform/ToolkitStart.h"
#include "tools/AreaWindow.h"
#include "tools/SelectedRec.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cstdio>

using namespace tavrisk;

namespace {

QString displayName;
QString suffix;
double scale = 1.0;  // the toolkit's, QT_SCALE_FACTOR

bool input(const QStringList& args) { return test::runXdotool(displayName, args); }

// The whole desktop, every monitor, in the X server's pixels.
void shoot(QString path) {
    test::spinEventsFor(400);
    path.insert(path.size() - 4, suffix);
    if (test::grabArea(displayName, QRect(), path))
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "could not take %s\n", qPrintable(path));
}

QLabel* documentWindow(const QRect& where) {
    QPixmap page(where.size());
    page.fill(QColor(250, 250, 246));
    QPainter p(&page);
    p.fillRect(0, 0, page.width(), 28, QColor(60, 90, 140));
    p.setPen(Qt::white);
    p.drawText(10, 19, "report.txt");
    p.setPen(QColor(40, 40, 40));
    for (int line = 0; line < (page.height() - 40) / 18; ++line)
        p.drawText(14, 50 + 18 * line,
                   QString("%1  The quick brown fox jumps over the lazy dog.").arg(line + 1, 3));
    p.end();
    auto* label = new QLabel;
    label->setWindowFlags(Qt::FramelessWindowHint);
    label->setPixmap(page);
    label->setGeometry(where);
    label->show();
    return label;
}

AreaWindow* openOverlay(bool screenshotMode, bool allowRecord, bool allowScroll) {
    ScreenTable table;
    refreshScreens(table);
    AreaWindowInputs inputs;
    inputs.screens = screenAreas(table);
    inputs.tools = {"/tmp/", 1, "Tavrisk", allowRecord, allowScroll, screenshotMode};
    auto* overlay = new AreaWindow(inputs);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->show();
    overlay->activateWindow();
    test::spinEventsUntil([overlay] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); });
    return overlay;
}

// A point of the toolkit's desktop, where xdotool counts it.
QStringList at(int x, int y) {
    return {"mousemove", QString::number(qRound(x * scale)), QString::number(qRound(y * scale))};
}

void selectAndShoot(bool screenshotMode, bool allowRecord, bool allowScroll, QRect region, const QString& path) {
    openOverlay(screenshotMode, allowRecord, allowScroll);
    input(at(region.left(), region.top()) + QStringList{"mousedown", "1"} +
          at(region.right(), region.bottom()) + QStringList{"mouseup", "1"});
    shoot(path);
    input({"key", "Escape"});
    test::spinEventsFor(300);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: region_screenshots OUTPUT_DIR [SUFFIX]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    scale = qMax(1.0, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    test::XDisplay* display = nullptr;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = new test::XDisplay(int(1280 * scale), int(720 * scale));
        display->exportToEnvironment();
        display->startMovingContent(int(480 * scale), int(270 * scale), 10);
    }
    displayName = qEnvironmentVariable("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    scaleOnlyWhenAsked();  // as the program does
    QApplication app(argc, argv);
    QLabel* document = documentWindow(QRect(740, 80, 480, 520));
    test::spinEventsFor(500);

    // Hovering a window: it is highlighted, the magnifier beside the cursor.
    openOverlay(true, true, true);
    input(at(900, 300));
    shoot(out + "region-hover.png");
    // While dragging: the rectangle, its handles, the size label, the magnifier.
    input(at(160, 150) + QStringList{"mousedown", "1"} + at(520, 400));
    shoot(out + "region-magnifier.png");
    input({"mouseup", "1", "key", "Escape"});
    test::spinEventsFor(300);

    selectAndShoot(true, true, true, QRect(QPoint(160, 150), QPoint(640, 420)), out + "region-toolbar-full.png");
    selectAndShoot(true, false, false, QRect(QPoint(160, 150), QPoint(640, 420)),
                   out + "region-toolbar-screenshot.png");
    selectAndShoot(false, true, true, QRect(QPoint(160, 150), QPoint(640, 420)),
                   out + "region-toolbar-record.png");
    selectAndShoot(true, true, true, QRect(QPoint(760, 300), QPoint(1200, 700)),
                   out + "region-toolbar-above.png");

    // The border around a region being recorded, both of its colours.
    SelectedRec frame(QGuiApplication::primaryScreen()->virtualGeometry().size());
    frame.showAround(QRect(QPoint(150, 150), QPoint(700, 500)));
    frame.stopBlinking();  // held on one colour while the picture is taken
    shoot(out + "region-border-blue.png");
    frame.onBlinkTick();
    shoot(out + "region-border-black.png");
    frame.hide();
    delete document;
    delete display;
    return 0;
}
