// Pictures of the program's windows for the documentation and for the eye:
//   window_screenshots OUTPUT_DIR [SUFFIX [settings]]
// On the X display named by DISPLAY when one is set (the two-monitor dummy
// Xorg, say), else on a private Xvfb.  Each picture is the window's pixels
// as the X server holds them (TAVRISK_SCREENSHOT_XFT_DPI=192 sets the private
// display's font resolution), named e.g. settings-basic.png, or
// settings-basic-x2.png with SUFFIX "-x2".  Not a test: it asserts nothing;
// ui_layout_fit_test checks what these pictures show.
#include "DesktopInput.h"
#include "LoopedInput.h"
#include "TestServices.h"
#include "WidgetTests.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "platform/ToolkitStart.h"
#include "session/Scheduler.h"
#include "ui/CloseApp.h"
#include "ui/InformationBox.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"
#include "ui/TrayMenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace tavrisk;

namespace {

QString displayName;
QString outDir;
QString suffix;
bool givenDisplay = false;  // the caller's, with its own monitor layout

QString u(const char* text) { return QString::fromUtf8(text); }

void spin(int ms) { test::spinEventsFor(ms); }

// A rectangle in the toolkit's pixels, as the X server counts them.
QRect devicePixels(const QRect& r) {
    const qreal scale = qApp->devicePixelRatio();
    return QRect((QPointF(r.topLeft()) * scale).toPoint(), (QSizeF(r.size()) * scale).toSize());
}

// A null area is the whole root window, every monitor.
void shoot(QRect area, const char* name) {
    spin(300);
    if (!area.isNull())
        area = devicePixels(area.adjusted(-8, -8, 8, 8)) &
               QRect(QPoint(0, 0), devicePixels(QGuiApplication::primaryScreen()->virtualGeometry()).size());
    const QString path = outDir + "/" + QString::fromLatin1(name) + suffix + ".png";
    QFile::remove(path);
    if (!test::grabArea(displayName, area, path))
        std::fprintf(stderr, "could not take %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

QRect frameOf(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

void settingPages() {
    SettingDialog d(2, nullptr, nullptr, nullptr, DeviceChoices{{"不录制声音", "声卡(电脑播放的声音)"}, {}});
    SettingValues values;
    values.outputPath = u("/home/user/视频/rec.mp4");
    values.settings.fileType = FileType::Mp4;
    values.settings.waterMarkType = WaterMarkType::Text;
    values.settings.textWaterMark = u("取证录像");
    values.settings.audioDev = u("声卡(电脑播放的声音)");
    values.settings.keys = {{16777249, 16777251, 88}, {16777249, 16777251, 84}, {16777249, 16777251, 81},
                   {16777249, 16777251, 49}, {16777249, 16777251, 50}};
    d.load(values);
    d.show();
    // Near the corner, as far as a small screen lets the whole dialog show.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    d.move(qMax(0, qMin(40, room.right() - d.width())), qMax(0, qMin(40, room.bottom() - d.height())));
    test::spinEventsUntil([&d] { return d.windowHandle() && d.windowHandle()->isExposed(); });
    const char* pages[] = {"settings-basic", "settings-media", "settings-hotkeys", "settings-about"};
    auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    for (int i = 0; i < 4; ++i) {
        tabs->setCurrentIndex(i);
        shoot(frameOf(&d), pages[i]);
        // A page taller than the screen allows, once more scrolled to its foot.
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(i));
        if (area && area->verticalScrollBar()->isVisible()) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            shoot(frameOf(&d), (QByteArray(pages[i]) + "-scrolled").constData());
        }
    }
}

void bar() {
    MainWindow window(RecordConfig{});
    window.show();
    test::spinEventsUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    shoot(frameOf(&window), "bar-collapsed");
    window.findChild<QPushButton*>(QStringLiteral("startBtn"))->click();
    shoot(frameOf(&window), "bar-expanded");
    // Where the bar opens among the monitors of the caller's display.
    if (givenDisplay)
        shoot(QRect(), "bar-on-desktop");
    window.showCompact();
    window.setTimeText(countdownText(23 * 3600 + 59 * 60 + 41));
    window.setStartButtonEnabled(false);
    shoot(frameOf(&window), "bar-scheduled");
    window.resetTimeLabel(false);
    window.setStartButtonEnabled(true);

    window.openCloseAppPopup();
    spin(300);
    QRect both = frameOf(&window);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CloseApp*>(w) && w->isVisible())
            both |= frameOf(w);
    shoot(both, "more-popup");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CloseApp*>(w))
            w->close();

    TrayMenu* menu = window.trayContextMenu();
    menu->popup(frameOf(&window).bottomLeft() + QPoint(20, 60));
    spin(300);
    shoot(frameOf(menu), "tray-menu");
    menu->hide();
}

void questionBox() {
    QTimer::singleShot(500, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shoot(frameOf(box), "question-box");
        box->buttons().last()->click();
    });
    makeMessageBoxInformation(nullptr)->confirm(u("退出程序"), u("当前有定时录制任务，继续关闭软件？  "), u("确定"),
                                                u("取消"));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_screenshots OUTPUT_DIR [SUFFIX]\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::unique_ptr<test::XDisplay> own;
    givenDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!givenDisplay) {
        // Room for the windows at the scale asked for.  Qt 6 also scales them
        // by the font resolution (Qt 5 only enlarges the fonts).
        const int dpi = qEnvironmentVariableIntValue("TAVRISK_SCREENSHOT_XFT_DPI");
        double scale = qMax(1.0, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        if (QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && dpi > 96)
            scale *= dpi / 96.0;
        // TAVRISK_SCREENSHOT_SCREEN=WxH: a screen of that many pixels instead.
        QSize screen(int(1280 * scale), int(800 * scale));
        const QStringList given = qEnvironmentVariable("TAVRISK_SCREENSHOT_SCREEN").split(QLatin1Char('x'));
        if (given.size() == 2 && given[0].toInt() > 0 && given[1].toInt() > 0)
            screen = QSize(given[0].toInt(), given[1].toInt());
        own = std::make_unique<test::XDisplay>(screen.width(), screen.height());
        own->exportToEnvironment();
        // A desktop of high font resolution, when asked for.
        if (dpi > 0)
            test::setFontResolution(*own, dpi);
    }
    displayName = qEnvironmentVariable("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    scaleOnlyWhenAsked();  // as the program does
    QApplication app(argc, argv);
    setDataDirectory(test::makeScratchDir("window-screenshots") + "/data/");
    // The pointer out of the pictures.
    const QRect desktop = devicePixels(QGuiApplication::primaryScreen()->virtualGeometry());
    test::runXdotool(displayName, {"mousemove", QString::number(desktop.right()), QString::number(desktop.bottom())});
    settingPages();
    // "settings": the settings dialog alone.
    if (argc > 3 && QByteArray(argv[3]) == "settings")
        return 0;
    bar();
    questionBox();
    return 0;
}
