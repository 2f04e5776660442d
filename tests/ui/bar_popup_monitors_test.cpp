// The bar's "more" popup and hover preview on two monitors of different
// heights (Xorg with the dummy driver): a tall primary monitor on the left
// and a shorter one on the right, with the toolkit at the scale
// TAVRISK_TEST_SCALE names (ctest runs 1 and 2).  Near the foot of the
// shorter monitor both open above the bar, where that monitor still shows
// them.
#include "PaintedWindows.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "ui/CloseApp.h"
#include "ui/MainWindow.h"
#include "ui/ShowScreen.h"

#include <QApplication>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QRect kPrimaryMonitor(0, 0, 1920, 1080);
const QRect kShortMonitor(1920, 0, 1280, 720);

showScreen* openPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<showScreen*>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

CloseApp* openPopup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<CloseApp*>(w); popup && popup->isVisible())
            return popup;
    return nullptr;
}

TEST(BarPopupOnTwoMonitors, PopupAndPreviewStayOnTheShorterMonitorNearItsFoot) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"1920x1080", "1280x720"}).at("DISPLAY");
    test::PaintedWindows painted(display);
    painted.show(0, 0x2050d0, kPrimaryMonitor);
    painted.show(1, 0xd04020, kShortMonitor);

    const QByteArray scaleText = qgetenv("TAVRISK_TEST_SCALE").isEmpty() ? "1" : qgetenv("TAVRISK_TEST_SCALE");
    const int s = scaleText.toInt();
    qputenv("QT_SCALE_FACTOR", scaleText);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "ui_bar_popup_monitors_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // The shorter monitor is what the test is about: the toolkit must see it.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    setDataDirectory(test::makeScratchDir("bar-popup-data") + "/");

    MainWindow window(RecordConfig{});
    window.show();
    ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000));
    // Below the bar there is room on the tall primary monitor's height, not on this one's.
    const QPoint barAt(2300, 720 - 70 * s);
    test::xdotool(display, {"windowmove", QString::number(window.winId()), QString::number(barAt.x()),
                            QString::number(barAt.y())});
    test::xdotool(display, {"windowraise", QString::number(window.winId())});
    ASSERT_TRUE(test::spinUntil([&] { return test::windowGeometry(display, window.winId()).topLeft() == barAt; }, 5000));

    const QPushButton* more = window.findChild<QPushButton*>("moreBtn");
    ASSERT_TRUE(more);
    test::clickAt(display, barAt + more->mapTo(&window, more->rect().center()) * s);
    ASSERT_TRUE(test::spinUntil([] { return openPopup() != nullptr; }, 5000));
    const QRect popup = test::windowGeometry(display, openPopup()->winId());
    EXPECT_TRUE(kShortMonitor.contains(popup))
        << "popup at " << popup.x() << "," << popup.y() << " " << popup.width() << "x" << popup.height();
    EXPECT_LE(popup.bottom(), barAt.y() - 1);
    // No window manager moves the focus away, which is what closes it.
    openPopup()->close();
    ASSERT_TRUE(test::spinUntil([] { return openPopup() == nullptr; }, 5000));

    // Unfolded, the bar moves up to stay on its monitor; the preview of the
    // taller primary monitor then opens above it.
    const QPushButton* start = window.findChild<QPushButton*>("startBtn");
    const QWidget* row = window.findChild<QWidget*>("screenwidget");
    ASSERT_TRUE(start && row);
    test::clickAt(display, barAt + start->mapTo(&window, start->rect().center()) * s);
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 5000));
    QRect bar;
    ASSERT_TRUE(test::spinUntil([&] {
        bar = test::windowGeometry(display, window.winId());
        return bar.height() == 88 * s && kShortMonitor.contains(bar);
    }, 5000)) << "bar at " << bar.x() << "," << bar.y();
    const QPushButton* primaryButton = window.findChild<QPushButton*>("screen1Btn");
    test::movePointer(display, bar.topLeft() + primaryButton->mapTo(&window, primaryButton->rect().center()) * s);
    ASSERT_TRUE(test::spinUntil([] { return openPreview() != nullptr; }, 5000));
    const QRect preview = test::windowGeometry(display, openPreview()->winId());
    EXPECT_TRUE(kShortMonitor.contains(preview))
        << "preview at " << preview.x() << "," << preview.y() << " " << preview.width() << "x" << preview.height();
}

}  // namespace
}  // namespace tavrisk
