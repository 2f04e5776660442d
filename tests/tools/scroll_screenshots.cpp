// Pictures of the scroll tools for the documentation, taken with real mouse
// input on the X display named by DISPLAY, else on a private one:
//   scroll_screenshots OUTPUT_DIR [SUFFIX]
// SUFFIX ends each name before ".png" ("-x2" for a run under
// QT_SCALE_FACTOR=2).  Not a test: it asserts nothing, it only shows.
#include "DesktopInput.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "platform/ToolkitStart.h"
#include "tools/ChooseSubWin.h"
#include "tools/UserTips.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cstdio>
#include <memory>

using namespace tavrisk;

namespace {

QString suffix;
double scale = 1.0;  // the toolkit's, QT_SCALE_FACTOR

// The whole desktop, every monitor, in the X server's pixels.
void shoot(QString path) {
    test::spin(500);
    path.insert(path.size() - 4, suffix);
    if (test::grabArea(qEnvironmentVariable("DISPLAY"), QRect(), path))
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "could not take %s\n", qPrintable(path));
}

// A point of the toolkit's desktop, where xdotool counts it.
void pointAt(int x, int y) {
    test::runProgram("xdotool", {"mousemove", QString::number(qRound(x * scale)), QString::number(qRound(y * scale))});
    test::spin(300);
}

QLabel* window(const QRect& where, const QString& title, const QColor& bar) {
    QPixmap page(where.size());
    page.fill(QColor(250, 250, 246));
    QPainter p(&page);
    p.fillRect(0, 0, page.width(), 28, bar);
    p.setPen(Qt::white);
    p.drawText(10, 19, title);
    p.setPen(QColor(40, 40, 40));
    for (int line = 0; line < (page.height() - 40) / 18; ++line)
        p.drawText(14, 50 + 18 * line, QString("%1  Lorem ipsum dolor sit amet, consectetur.").arg(line + 1, 3));
    p.end();
    auto* label = new QLabel;
    label->setWindowFlags(Qt::FramelessWindowHint);
    label->setPixmap(page);
    label->setGeometry(where);
    label->show();
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scroll_screenshots OUTPUT_DIR [SUFFIX]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    scale = qMax(1.0, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    std::unique_ptr<test::XDisplay> display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = std::make_unique<test::XDisplay>(int(1280 * scale), int(720 * scale));
        display->exportToEnvironment();
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    scaleOnlyWhenAsked();  // as the program does
    QApplication app(argc, argv);

    window(QRect(60, 60, 520, 660), "notes.txt", QColor(120, 120, 120));
    const QRect document(440, 120, 600, 480);
    window(document, "report.txt", QColor(60, 90, 140));
    pointAt(10, 10);

    auto* picker = new ChooseSubWin;
    shoot(out + "/scroll-picker-start.png");
    pointAt(700, 300);
    shoot(out + "/scroll-picker-hover.png");
    picker->close();
    picker->deleteLater();
    test::spin(300);

    const QRect scrolled(document.topLeft(), document.bottomRight());
    UserTips tips(scrolled.left(), scrolled.top(), scrolled.right(), scrolled.bottom());
    pointAt(740, 360);
    shoot(out + "/scroll-tips.png");
    return 0;
}
