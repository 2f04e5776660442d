// The bar on two monitors whose primary one is on the right (Xorg with the
// dummy driver).
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "base/DataDirectory.h"
#include "app/RecordConfig.h"
#include "ui/MainWindow.h"
#include "ui/ShowScreen.h"
#include "PaintedWindows.h"

#include <QLabel>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString windowProperty(const QString& display, WId window, const char* property) {
    QByteArray out;
    test::runProgram("xprop", {"-display", display, "-id", QString::number(window), property}, &out);
    return QString::fromUtf8(out).trimmed();
}

const QRect kLeftMonitor(0, 0, 1280, 1024);
const QRect kPrimaryMonitor(1280, 0, 1920, 1080);
constexpr unsigned kLeftColour = 0x2050d0;
constexpr unsigned kPrimaryColour = 0xd04020;

bool near(QRgb got, unsigned want) {
    return std::abs(qRed(got) - int(want >> 16 & 0xff)) <= 12 && std::abs(qGreen(got) - int(want >> 8 & 0xff)) <= 12 &&
           std::abs(qBlue(got) - int(want & 0xff)) <= 12;
}

// The colour in the middle of the hover preview that is open now.
QRgb previewColour() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<showScreen*>(w); preview && preview->isVisible()) {
            const QLabel* label = preview->findChild<QLabel*>("label");
            if (!label)
                continue;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            const QPixmap shown = label->pixmap();
#else
            const QPixmap shown = label->pixmap(Qt::ReturnByValue);
#endif
            if (!shown.isNull()) {
                const QImage picture = shown.toImage();
                return picture.pixel(picture.width() / 2, picture.height() / 2);
            }
        }
    return 0;
}

// Where the bar goes and what it offers when the primary monitor is the
// right one, with the toolkit at the scale TAVRISK_TEST_SCALE names (ctest
// runs 1 and 2): every choice, no reset (X11 coordinates never go
// negative), the bar at the top of the primary monitor without taking the
// keyboard, previews of each monitor's own picture, and an unfolded row that
// stays on the monitor near its foot.
TEST(BarOnTwoMonitors, OpensOnThePrimaryMonitorWithEveryChoice) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"--primary=1", "1280x1024", "1920x1080"}).at("DISPLAY");
    test::PaintedWindows painted(display);
    painted.show(0, kLeftColour, kLeftMonitor);
    painted.show(1, kPrimaryColour, kPrimaryMonitor);

    const QByteArray scaleText = qgetenv("TAVRISK_TEST_SCALE").isEmpty() ? "1" : qgetenv("TAVRISK_TEST_SCALE");
    const int s = scaleText.toInt();
    qputenv("QT_SCALE_FACTOR", scaleText);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "ui_bar_reset_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    setDataDirectory(test::makeScratchDir("bar-reset-data") + "/");

    MainWindow window(RecordConfig{});
    window.show();
    ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000));
    auto button = [&window](const char* objectName) { return window.findChild<QPushButton*>(objectName); };
    auto* row = window.findChild<QWidget*>("screenwidget");
    // Where the server has a widget's centre: the bar's place on the screen
    // plus the scaled offset inside it.
    auto centreOf = [&](const QWidget* w) {
        return test::windowGeometry(display, window.winId()).topLeft() + w->mapTo(&window, w->rect().center()) * s;
    };
    auto pause = [](int ms) { test::spinUntil([] { return false; }, ms); };

    const QRect bar = test::windowGeometry(display, window.winId());
    EXPECT_EQ(bar, QRect(1280 + 1920 / 2 - 160 * s, 0, 320 * s, 44 * s));
    // What a window manager reads before it hands a new window the keyboard.
    const QString userTime = windowProperty(display, window.winId(), "_NET_WM_USER_TIME");
    EXPECT_TRUE(userTime.endsWith("= 0")) << userTime.toStdString();

    test::clickAt(display, centreOf(button("startBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 10000));
    EXPECT_EQ(button("screen1Btn")->text(), QString::fromUtf8("主屏幕"));
    for (const char* open : {"screen2Btn", "allScreenBtn", "selScreenBtn"})
        EXPECT_TRUE(button(open)->isEnabled() && button(open)->isVisible()) << open;
    EXPECT_FALSE(button("resetScreenBtn")->isVisible());

    // Each screen button's preview shows its own monitor.
    for (const auto& [objectName, colour] : {std::pair{"screen1Btn", kPrimaryColour}, std::pair{"screen2Btn", kLeftColour}}) {
        test::movePointer(display, centreOf(button(objectName)));
        EXPECT_TRUE(test::spinUntil([&, colour = colour] { return near(previewColour(), colour); }, 5000))
            << objectName << ": " << std::hex << previewColour();
        test::movePointer(display, bar.bottomRight() + QPoint(300, 300));
        pause(200);
    }

    // Folded near the foot of the primary monitor, then unfolded.
    window.showCompact();
    test::xdotool(display, {"windowmove", QString::number(window.winId()), "2500", QString::number(1080 - 30 * s)});
    pause(300);
    test::clickAt(display, centreOf(button("startBtn")));
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 10000));
    pause(300);
    const QRect unfolded = test::windowGeometry(display, window.winId());
    EXPECT_EQ(unfolded.height(), 88 * s);
    EXPECT_TRUE(kPrimaryMonitor.contains(unfolded)) << unfolded.x() << "," << unfolded.y();
}

}  // namespace
}  // namespace tavrisk
