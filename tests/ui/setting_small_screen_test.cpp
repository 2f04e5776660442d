// The settings dialog on small monitors (Xorg with the dummy driver) at the
// toolkit scale TAVRISK_TEST_SCALE names, or on a desktop of the font
// resolution TAVRISK_TEST_XFT_DPI names (ctest runs scale 1, scale 2 and
// 192 dpi): a 1600x800 primary monitor at the origin and a 1280x720 one
// beside it, away from the origin.  Opened from the bar on either, the
// dialog lies inside that monitor, every field can be scrolled into view,
// and "确定" answers a real click; the evidence settings typed into it reach
// SRConfig.json when the program ends.
#include "LoopedInput.h"
#include "TestServices.h"
#include "WidgetTests.h"
#include "XInput.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "platform/ToolkitStart.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QRect kSmallPrimary(0, 0, 1600, 800);
const QRect kOffOrigin(1600, 0, 1280, 720);

QString u(const char* text) { return QString::fromUtf8(text); }

class SmallScreenDialog {
public:
    SmallScreenDialog(QString display, int scale) : display_(std::move(display)), scale_(scale) {}

    // Opens the bar's settings dialog and runs `script` on it once it shows;
    // false when it never showed.
    bool open(MainWindow& window, const std::function<void(SettingDialog&)>& script) const {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SettingDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                return;
            poll.stop();
            ran = true;
            script(*dialog);
            if (dialog->isVisible())
                dialog->reject();  // a failed script leaves no dialog behind
        });
        poll.start();
        window.openSettingDialog();
        return ran;
    }

    // The dialog's place on the X screen, in device pixels.
    QRect frameOf(const QWidget& dialog) const { return test::windowGeometry(display_, dialog.winId()); }

    // A real click, through the X server, on the middle of `w`.
    void click(const QWidget& dialog, const QWidget* w) const {
        const QPoint at = frameOf(dialog).topLeft() + w->mapTo(&dialog, w->rect().center()) * scale_;
        test::clickAt(display_, at);
    }

private:
    QString display_;
    int scale_;
};

QScrollArea* pageArea(SettingDialog& d, int index) {
    return qobject_cast<QScrollArea*>(d.findChild<QTabWidget*>("tabWidget")->widget(index));
}

// Scrolls the page until all of `w` shows.  (The area's own
// ensureWidgetVisible shows only a field's text cursor.)
void bringIntoView(QScrollArea* area, QWidget* w) {
    const QPoint middle = w->mapTo(area->widget(), w->rect().center());
    area->ensureVisible(middle.x(), middle.y(), w->width() / 2 + 1, w->height() / 2 + 1);
    QApplication::processEvents();
}

// Everything a user can change: every button, field, box and list shown on
// any page, brought into view by its page's scrolling.
void expectEveryFieldReachable(SettingDialog& d) {
    auto* tabs = d.findChild<QTabWidget*>("tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QScrollArea* area = pageArea(d, i);
        ASSERT_NE(area, nullptr) << "page " << i;
        QApplication::processEvents();
        int fields = 0;
        for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
            const bool field = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                               qobject_cast<QComboBox*>(w) ||
                               (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
            if (!field || !w->isVisibleTo(area->widget()))
                continue;
            ++fields;
            bringIntoView(area, w);
            const QRect shown(w->mapTo(area->viewport(), QPoint()), w->size());
            EXPECT_TRUE(area->viewport()->rect().contains(shown))
                << "page " << i << ": " << w->objectName().toStdString() << " stays out of view, at " << shown.x()
                << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in "
                << area->viewport()->width() << "x" << area->viewport()->height();
        }
        // The about page holds no field.
        EXPECT_EQ(fields > 0, i < 3) << "page " << i;
        area->ensureVisible(0, 0);
    }
    tabs->setCurrentIndex(0);
}

// The whole frame on the monitor, and "确定" shown where a click reaches it.
void expectInsideWithItsButtons(const SmallScreenDialog& at, SettingDialog& d, const QRect& monitor, int scale) {
    const QRect frame = at.frameOf(d);
    EXPECT_TRUE(monitor.contains(frame)) << "dialog at " << frame.x() << "," << frame.y() << " " << frame.width()
                                         << "x" << frame.height();
    QPushButton* ok = d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok->isVisible());
    const QRect okOnScreen(frame.topLeft() + ok->mapTo(&d, QPoint()) * scale, ok->size() * scale);
    EXPECT_TRUE(monitor.contains(okOnScreen)) << "OK at " << okOnScreen.x() << "," << okOnScreen.y();
    EXPECT_EQ(ok->visibleRegion().boundingRect(), ok->rect());
}

TEST(SettingDialogOnSmallMonitors, FitsReachesEveryFieldAndKeepsTheEvidenceSettings) {
    test::ServiceScript server("xorg-dummy.sh", "xorg-dummy");
    const QString display = server.run("start", {"1600x800", "1280x720"}).at("DISPLAY");
    const QByteArray scaleText = qgetenv("TAVRISK_TEST_SCALE").isEmpty() ? "1" : qgetenv("TAVRISK_TEST_SCALE");
    qputenv("QT_SCALE_FACTOR", scaleText);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A desktop whose fonts are set to a high resolution, when asked for:
    // Qt 6 scales the windows by it, Qt 5 enlarges the fonts.
    const int dpi = qEnvironmentVariableIntValue("TAVRISK_TEST_XFT_DPI");
    if (dpi > 0) {
        ASSERT_EQ(test::runProgram("bash", {"-c", QStringLiteral("echo 'Xft.dpi: %1' | xrdb -merge").arg(dpi)}), 0);
    }
    scaleOnlyWhenAsked();  // as the program does
    int argc = 1;
    char name[] = "ui_setting_small_screen_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // Device pixels per toolkit pixel.
    const int s = qRound(app.devicePixelRatio());
    // Where the first page is taller than the monitor and must scroll.
    const bool cut = s == 2 || dpi >= 192;
    setDataDirectory(test::makeScratchDir("setting-small-data") + "/");
    const QString keys = test::makeScratchDir("setting-small-keys");
    const QString key = keys + "/org.pem";
    ASSERT_EQ(test::runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}), 0);
    const QString server1 = QStringLiteral("http://127.0.0.1:8318/tsa");
    const SmallScreenDialog at(display, s);
    {
        MainWindow window(RecordConfig{});
        window.show();
        ASSERT_TRUE(test::spinEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        ASSERT_TRUE(kSmallPrimary.contains(test::windowGeometry(display, window.winId())));

        // On the primary monitor, at the origin: type the evidence settings,
        // a server that is refused first.
        const bool opened = at.open(window, [&](SettingDialog& d) {
            expectInsideWithItsButtons(at, d, kSmallPrimary, s);
            // At twice the scale (or with fonts of 192 dpi) the first page is
            // taller than the monitor and scrolls; unscaled it shows whole,
            // as it always did.  No
            // page scrolls sideways: the dialog is wide enough for its bar.
            for (int i = 0; i < 4; ++i) {
                d.findChild<QTabWidget*>("tabWidget")->setCurrentIndex(i);
                QApplication::processEvents();
                if (i == 0) {
                    EXPECT_EQ(pageArea(d, i)->verticalScrollBar()->isVisible(), cut);
                }
                EXPECT_FALSE(pageArea(d, i)->horizontalScrollBar()->isVisible()) << "page " << i;
            }
            expectEveryFieldReachable(d);

            auto* seconds = d.findChild<QSpinBox*>("pdfThumbSPBox");
            auto* keyField = d.findChild<QLineEdit*>("signingKeyLineEdit");
            auto* serverField = d.findChild<QLineEdit*>("timestampLineEdit");
            ASSERT_TRUE(seconds && keyField && serverField);
            bringIntoView(pageArea(d, 0), serverField);
            seconds->selectAll();
            QTest::keyClicks(seconds, "30");
            QTest::keyClicks(keyField, key);
            QTest::keyClicks(serverField, "https://tsa.example.org/");

            test::MessageBoxAnswerer answerer;
            QPushButton* ok = d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
            at.click(d, ok);
            ASSERT_TRUE(test::spinEventsUntil([&] { return !answerer.seen.isEmpty(); }, 10000));
            EXPECT_EQ(answerer.seen,
                      QStringList{u("服务器地址不正确|时间戳服务器地址以http://开头并带有主机名，请重新输入  ")});
            EXPECT_TRUE(d.isVisible());
            serverField->selectAll();
            QTest::keyClicks(serverField, server1);
            at.click(d, ok);
            EXPECT_TRUE(test::spinEventsUntil([&] { return !d.isVisible(); }, 10000));
            EXPECT_EQ(answerer.seen.size(), 1);
        });
        ASSERT_TRUE(opened);
        EXPECT_EQ(window.settings().signingKey, key);
        EXPECT_EQ(window.settings().timestampServer, server1);
        EXPECT_EQ(window.settings().pdfThumbnailSeconds, 30);
        EXPECT_TRUE(window.settings().pdfSummary);

        // The bar on a monitor away from the origin; the dialog follows it.
        const QPoint barAt = kOffOrigin.topLeft() + QPoint(200, 100);
        test::xdotool(display, {"windowmove", QString::number(window.winId()), QString::number(barAt.x()),
                                QString::number(barAt.y())});
        ASSERT_TRUE(test::spinEventsUntil(
            [&] { return test::windowGeometry(display, window.winId()).topLeft() == barAt; }, 5000));
        // The toolkit knows the bar's new monitor once the move's event is in.
        const bool moved = test::spinEventsUntil([&] {
            return QGuiApplication::screenAt(window.geometry().center()) == QGuiApplication::screens().value(1);
        }, 5000);
        ASSERT_TRUE(moved);
        ASSERT_TRUE(at.open(window, [&](SettingDialog& d) {
            expectInsideWithItsButtons(at, d, kOffOrigin, s);
            expectEveryFieldReachable(d);
            // The summary's box is at the foot of the evidence group: below
            // the fold at twice the scale, clicked where scrolling put it.
            auto* summary = d.findChild<QCheckBox*>("pdfSummaryCKBox");
            bringIntoView(pageArea(d, 0), summary);
            at.click(d, summary);
            ASSERT_TRUE(test::spinEventsUntil([&] { return !summary->isChecked(); }, 5000));
            at.click(d, d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok));
            EXPECT_TRUE(test::spinEventsUntil([&] { return !d.isVisible(); }, 10000));
        }));
        EXPECT_FALSE(window.settings().pdfSummary);
    }  // the bar's end writes the settings

    QFile file(configFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << configFilePath().toStdString();
    const RecordConfig saved = configFromJson(file.readAll());
    EXPECT_EQ(saved.signingKey, key);
    EXPECT_EQ(saved.timestampServer, server1);
    EXPECT_EQ(saved.pdfThumbnailSeconds, 30);
    EXPECT_FALSE(saved.pdfSummary);
}

}  // namespace
}  // namespace tavrisk
