// Pictures of the scroll tools for the documentation, taken on a private X
// display with real mouse input:
//   scroll_screenshots OUTPUT_DIR
// Not a test: it asserts nothing, it only shows.
#include "ShiftedClock.h"
#include "TestServices.h"
#include "tools/ChooseSubWin.h"
#include "tools/UserTips.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cstdio>

using namespace tavrisk;

namespace {

void shoot(const QString& path) {
    test::spin(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

void pointAt(int x, int y) {
    test::runProgram("xdotool", {"mousemove", QString::number(x), QString::number(y)});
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
        std::fprintf(stderr, "usage: scroll_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    test::XDisplay display(1280, 720);
    display.exportToEnvironment();
    qputenv("QT_QPA_PLATFORM", "xcb");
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
