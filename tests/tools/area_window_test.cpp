// The region overlay on a real X display with real mouse and keys: windows
// of a known picture on the desktop, the overlay opened over them, and what
// the clipboard and the saved files hold afterwards.
#include "LoopedInput.h"
#include "TestServices.h"
#include "tools/AreaWindow.h"
#include "tools/OEAmplifier.h"
#include "tools/OERect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tavrisk {
namespace {

using test::spinEventsFor;
using test::spinEventsUntil;

// Every pixel differs from its neighbours and none is grey except black, so
// a copy of the wrong place or a grey watermark pixel shows at once.
QImage testPattern(QSize size) {
    // Pixel (x, y) gets red x % 256, green y % 256 and blue (7x + 3y) % 256. For example, (10, 20)
    // gives (10, 20, 130).
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (7 * x + 3 * y) % 256));
    return image;
}

// The scan looks for an exact (153, 153, 153) pixel and stops at the first one it finds.
bool hasWatermarkGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(153, 153, 153))
                return true;
    return false;
}

// Desktop coordinates map onto the pattern by subtracting (100, 80). The red target, from (560,
// 300) to (739, 439), lies clear of the pattern's window.
const QRect kPatternRect(100, 80, 400, 300);
const QRect kTargetRect(560, 300, 180, 140);

class AreaWindowTest : public ::testing::Test {
protected:
    // The display is exported and xcb is chosen before QApplication is built, because Qt picks its
    // platform at construction. argc and argv are static because QApplication keeps references to
    // them for its whole life.
    static void SetUpTestSuite() {
        display = new test::XDisplay(800, 600);
        display->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "tools_area_window_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        pattern = showWindow(kPatternRect, QPixmap::fromImage(testPattern(kPatternRect.size())));
        QPixmap red(kTargetRect.size());
        red.fill(Qt::red);
        target = showWindow(kTargetRect, red);
    }
    static void TearDownTestSuite() {
        // Teardown runs in reverse: the windows go before the application, and the application
        // goes before the display it is connected to.
        delete pattern;
        delete target;
        delete application;
        delete display;
    }

    // A frameless label is placed at exact desktop coordinates. After it is exposed, 200 ms more
    // are given for it to paint.
    static QLabel* showWindow(const QRect& where, const QPixmap& picture) {
        auto* label = new QLabel;
        label->setWindowFlags(Qt::FramelessWindowHint);
        label->setPixmap(picture);
        label->setGeometry(where);
        label->show();
        spinEventsUntil([label] { return label->windowHandle() && label->windowHandle()->isExposed(); });
        spinEventsFor(200);
        return label;
    }

    // Each test gets a fresh folder. The trailing slash is there because file paths are built as
    // saveDir plus a name.
    void SetUp() override { saveDir = test::makeScratchDir("area-window") + "/"; }

    // The overlay deletes itself on close, so the QPointer that tests keep becomes null, which is
    // what closed() checks. Each toClose emission adds one to closeSignals.
    AreaWindow* open(bool screenshotMode, bool allowRecord, bool allowScroll, int waterMarkKind = 1,
                     const QString& waterMark = "WM") {
        // The windows under the last overlay repaint once it is gone; the
        // frozen picture must not catch them before that.
        spinEventsFor(300);
        // The screen table is read again on every open, so the inputs reflect the screens as they
        // are now.
        ScreenTable table;
        refreshScreens(table);
        AreaWindowInputs inputs;
        inputs.screens = screenAreas(table);
        inputs.tools = {saveDir, waterMarkKind, waterMark, allowRecord, allowScroll, screenshotMode};
        auto* overlay = new AreaWindow(inputs);
        overlay->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(overlay, &AreaWindow::toClose, [this] { ++closeSignals; });
        overlay->show();
        overlay->activateWindow();
        EXPECT_TRUE(spinEventsUntil([overlay] {
            return overlay->windowHandle() && overlay->windowHandle()->isExposed();
        }));
        spinEventsFor(100);
        return overlay;
    }

    bool input(const QStringList& args) { return test::runXdotool(display->name(), args); }
    bool drag(QPoint from, QPoint to) {
        // The drag passes through the midpoint, so there is a motion between press and release
        // besides the end point. For example, (350, 330) to (150, 130) goes through (250, 230).
        const QPoint middle = (from + to) / 2;
        return input({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                      "1", "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                      "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    }
    bool moveTo(QPoint p) { return input({"mousemove", QString::number(p.x()), QString::number(p.y())}); }
    bool clickButton(AreaTools* tools, AreaTools::Button which) {
        QPushButton* button = tools->button(which);
        // The button's centre is mapped to global coordinates because xdotool works in screen
        // coordinates.
        const QPoint centre = button->mapToGlobal(button->rect().center());
        return moveTo(centre) && input({"click", "1"});
    }
    static bool closed(const QPointer<AreaWindow>& overlay) { return overlay.isNull(); }
    QImage desktopPart(const QRect& region) {  // what the windows showed there
        // The region is moved into the pattern's own coordinates, so it holds only for regions
        // inside kPatternRect. For example, (150, 130)-(350, 330) becomes (50, 50)-(250, 250) of
        // the pattern.
        return testPattern(kPatternRect.size()).copy(region.translated(-kPatternRect.topLeft()));
    }
    QStringList screenshots() const {
        // Only PNG files whose names start with the fixed prefix count as saved screenshots.
        return QDir(saveDir).entryList({QString::fromUtf8("屏幕截图_*.png")}, QDir::Files);
    }

    // These static members are shared by every test in the suite and are set once in
    // SetUpTestSuite.
    static inline test::XDisplay* display = nullptr;
    static inline QApplication* application = nullptr;
    static inline QLabel* pattern = nullptr;
    static inline QLabel* target = nullptr;
    QString saveDir;
    int closeSignals = 0;
};

TEST_F(AreaWindowTest, DragSelectsAndReturnCopiesWithoutWatermark) {
    QPointer<AreaWindow> overlay = open(true, false, false);
    // Dragged up-left: the same rectangle as down-right between the points.
    ASSERT_TRUE(drag({350, 330}, {150, 130}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    // A QRect built from two corners includes both of them, so 350 - 150 + 1 = 201 pixels in each
    // direction, matching "201 x 201".
    const QRect region(QPoint(150, 130), QPoint(350, 330));
    EXPECT_EQ(overlay->currentSelection(), region);
    EXPECT_TRUE(overlay->tools()->isVisible());
    EXPECT_FALSE(overlay->magnifier()->isVisible());
    EXPECT_TRUE(overlay->sizeLabel()->isVisible());
    EXPECT_EQ(overlay->sizeLabel()->text(), "201 x 201");

    ASSERT_TRUE(input({"key", "Return"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
    EXPECT_EQ(closeSignals, 1);
    // The clipboard image is converted to RGB32 so it is compared in the same format as the
    // pattern part.
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, desktopPart(region));
}

TEST_F(AreaWindowTest, DoneAndDoubleClickCopyWithWatermark) {
    // The clipboard is cleared on each round so the first round's image cannot satisfy the second.
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "done button");
        QApplication::clipboard()->clear();
        QPointer<AreaWindow> overlay = open(true, true, true);
        // The region is 300 x 250 pixels, and the double click at (200, 200) falls inside it.
        const QRect region(QPoint(120, 100), QPoint(419, 349));
        ASSERT_TRUE(drag(region.topLeft(), region.bottomRight()));
        ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
        if (doubleClick)
            ASSERT_TRUE(moveTo({200, 200}) && input({"click", "--repeat", "2", "1"}));
        else
            ASSERT_TRUE(clickButton(overlay->tools(), AreaTools::Done));
        ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
        const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(copied.size(), region.size());
        EXPECT_TRUE(hasWatermarkGrey(copied));
        // Only the watermark's corner differs from the desktop.
        const QRect untouched(0, 0, region.width(), 100);
        EXPECT_EQ(copied.copy(untouched), desktopPart(region).copy(untouched));
    }
}

TEST_F(AreaWindowTest, SaveWritesTheDesktopPartAsANewPng) {
    // Without watermark content the saved picture is the desktop as it was.
    QPointer<AreaWindow> overlay = open(true, false, false, 1, QString());
    // The region is 130 x 100 pixels, inside the pattern window.
    const QRect region(QPoint(200, 150), QPoint(329, 249));
    ASSERT_TRUE(drag(region.topLeft(), region.bottomRight()));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    ASSERT_TRUE(clickButton(overlay->tools(), AreaTools::Save));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
    ASSERT_EQ(screenshots().size(), 1);
    const QImage saved(saveDir + screenshots().first());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), desktopPart(region));
}

// Answers the modal windows a save raises, as a user would: the file dialog
// gets `chosen`, its replace question gets yes, any other box is read and
// closed.  Whatever is still open after 20 s is closed, so a test fails with
// the texts seen instead of waiting.
class ModalAnswers {
public:
    // Every 50 ms the timer checks the active modal widget, and the clock starts the 20 s limit.
    // The timer is a member, so answering stops when the object goes out of scope.
    explicit ModalAnswers(const QString& chosen) : chosen_(chosen) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
        clock_.start();
    }
    QStringList boxTexts;
    int dialogs = 0;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxTexts.append(box->windowTitle() + ": " + box->text());
            // Yes is clicked when the box has one, otherwise its first button.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->buttons().first())->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !answered_.contains(dialog)) {
            answered_.append(dialog);
            ++dialogs;
            // Typed into the name field, as a user does.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name)
                name->setText(chosen_);
            else
                dialog->selectFile(chosen_);
            // accept is queued so it runs after this timer slot has returned and the name is
            // already in place.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (clock_.elapsed() > 20000) {
            boxTexts.append("left open: " + modal->windowTitle());
            modal->close();
        }
    }
    QString chosen_;
    QTimer timer_;
    QElapsedTimer clock_;
    QList<QPointer<QFileDialog>> answered_;
};

TEST_F(AreaWindowTest, SaveAsReplacesAFileTheUserConfirmed) {
    const QString existing = saveDir + "old.png";
    QImage old(5, 5, QImage::Format_RGB32);
    old.fill(Qt::blue);
    ASSERT_TRUE(old.save(existing));
    QPointer<AreaWindow> overlay = open(true, false, false, 1, QString());
    const QRect region(QPoint(200, 150), QPoint(329, 249));
    ASSERT_TRUE(drag(region.topLeft(), region.bottomRight()));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    ModalAnswers answers(existing);
    ASSERT_TRUE(clickButton(overlay->tools(), AreaTools::SaveAs));
    // Up to 30 s is allowed, more than ModalAnswers' 20 s limit, so anything left open gets closed
    // and its text reported.
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }, 30000)) << answers.boxTexts.join("\n").toStdString();
    EXPECT_EQ(answers.dialogs, 1);
    // The dialog's own question, whether to replace, is all the user saw.
    ASSERT_EQ(answers.boxTexts.size(), 1) << answers.boxTexts.join("\n").toStdString();
    EXPECT_TRUE(answers.boxTexts.first().contains("old.png")) << answers.boxTexts.first().toStdString();
    EXPECT_EQ(QImage(existing).convertToFormat(QImage::Format_RGB32), desktopPart(region));
    // Hidden files are listed too, so a leftover temporary file would show up next to old.png.
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"}) << "a part was left";
}

TEST_F(AreaWindowTest, AFailedSaveIsShownAndTheOverlayStays) {
    // The save folder does not exist, so saving fails. The empty chosen name is never used because
    // no file dialog is expected.
    saveDir += "no-such-folder/";
    QPointer<AreaWindow> overlay = open(true, false, false, 1, QString());
    const QRect region(QPoint(200, 150), QPoint(329, 249));
    ASSERT_TRUE(drag(region.topLeft(), region.bottomRight()));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    ModalAnswers answers{QString()};
    ASSERT_TRUE(clickButton(overlay->tools(), AreaTools::Save));
    ASSERT_TRUE(spinEventsUntil([&] { return !answers.boxTexts.isEmpty(); }, 10000));
    // The extra 300 ms lets a second box or a late close show up before the counts are checked.
    spinEventsFor(300);
    ASSERT_EQ(answers.boxTexts.size(), 1);
    EXPECT_TRUE(answers.boxTexts.first().startsWith(QString::fromUtf8("截图保存失败: 无法保存截图到\n") + saveDir))
        << answers.boxTexts.first().toStdString();
    ASSERT_FALSE(closed(overlay)) << "the selection was lost with the failed save";
    EXPECT_EQ(overlay->currentSelection(), region);
    EXPECT_EQ(closeSignals, 0);
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
}

TEST_F(AreaWindowTest, EscAndRightClickBeforeASelectionClose) {
    for (const char* way : {"Escape", "right click"}) {
        SCOPED_TRACE(way);
        // closeSignals is reset on each round because the fixture lasts through both rounds of the
        // loop.
        closeSignals = 0;
        QPointer<AreaWindow> overlay = open(true, true, true);
        ASSERT_TRUE(moveTo({300, 300}));
        ASSERT_TRUE(QString(way) == "Escape" ? input({"key", "Escape"}) : input({"click", "3"}));
        ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
        EXPECT_EQ(closeSignals, 1);
    }
}

TEST_F(AreaWindowTest, RightClickAfterASelectionDoesNothing) {
    QPointer<AreaWindow> overlay = open(true, true, true);
    const QRect region(QPoint(150, 130), QPoint(350, 330));
    ASSERT_TRUE(drag(region.topLeft(), region.bottomRight()));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    // The point (450, 450) lies outside the selection, which ends at (350, 330). Half a second
    // later, nothing may have changed.
    ASSERT_TRUE(moveTo({450, 450}) && input({"click", "3"}));
    spinEventsFor(500);
    ASSERT_FALSE(closed(overlay));
    EXPECT_EQ(overlay->currentSelection(), region);
    EXPECT_EQ(closeSignals, 0);
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
}

TEST_F(AreaWindowTest, HoveringHighlightsAWindowAndAClickSelectsIt) {
    QPointer<AreaWindow> overlay = open(true, false, false, 1, QString());
    // The point (600, 350) lies inside the red target, which spans (560, 300) to (739, 439), so
    // the hover must select exactly that window.
    ASSERT_TRUE(moveTo({600, 350}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->currentSelection() == kTargetRect; }));
    EXPECT_EQ(overlay->lastDetectedWindow(), NativeWindow(target->winId()));
    // The hovered window shows undimmed; the rest of the desktop is veiled.
    const QImage shown = overlay->grab().toImage();
    EXPECT_EQ(shown.pixel(kTargetRect.center()), qRgb(255, 0, 0));
    // Pattern pixel (150, 150) sits at desktop (250, 230) and must differ from its original in the
    // overlay's own picture.
    const QRgb veiled = shown.pixel(kPatternRect.topLeft() + QPoint(150, 150));
    EXPECT_NE(veiled, testPattern(kPatternRect.size()).pixel(150, 150));

    ASSERT_TRUE(input({"click", "1"}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    EXPECT_EQ(overlay->currentSelection(), kTargetRect);
    ASSERT_TRUE(clickButton(overlay->tools(), AreaTools::Save));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
    ASSERT_EQ(screenshots().size(), 1);
    const QImage saved(saveDir + screenshots().first());
    EXPECT_EQ(saved.size(), kTargetRect.size());
    EXPECT_EQ(saved.pixel(10, 10), qRgb(255, 0, 0));
}

TEST_F(AreaWindowTest, AClickOnTheBareDesktopTakesTheScreensAvailableArea) {
    QPointer<AreaWindow> overlay = open(true, false, false);
    // The point (30, 560) is outside both test windows, so the selection must become the primary
    // screen's available geometry.
    ASSERT_TRUE(moveTo({30, 560}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->lastDetectedWindow() != 0; }));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(overlay->currentSelection(), available);
    ASSERT_TRUE(input({"click", "1"}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    EXPECT_EQ(overlay->currentSelection(), available);
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
}

TEST_F(AreaWindowTest, ToolbarRowsFollowTheConfiguration) {
    struct Case {
        const char* what;
        bool screenshotMode, allowRecord, allowScroll;
        std::vector<AreaTools::Button> row;
        const char* cancelTip;
    };
    using B = AreaTools;
    // Each case gives the button order expected in the layout and the Cancel tooltip.
    const Case cases[] = {
        {"full", true, true, true, {B::Scroll, B::Record, B::SaveAs, B::Save, B::Cancel, B::Done}, "退出截图"},
        {"screenshot only", true, false, false, {B::SaveAs, B::Save, B::Cancel, B::Done}, "退出截图"},
        {"record only", false, true, true, {B::Scroll, B::Record, B::Cancel}, "取消录制"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<AreaWindow> overlay = open(c.screenshotMode, c.allowRecord, c.allowScroll);
        ASSERT_TRUE(drag({150, 130}, {350, 330}));
        ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
        AreaTools* tools = overlay->tools();
        QLayout* layout = tools->layout();
        ASSERT_EQ(layout->count(), int(c.row.size()));
        int shown = 0;
        // All ButtonCount buttons are counted, so a button left out of the layout must also be
        // hidden.
        for (int b = 0; b < AreaTools::ButtonCount; ++b)
            shown += tools->button(AreaTools::Button(b))->isVisible();
        EXPECT_EQ(shown, int(c.row.size()));
        for (size_t i = 0; i < c.row.size(); ++i)
            EXPECT_EQ(layout->itemAt(int(i))->widget(), tools->button(c.row[i]));
        EXPECT_EQ(tools->button(AreaTools::Cancel)->toolTip(), QString::fromUtf8(c.cancelTip));
        // Right edges aligned, just below the selection.
        EXPECT_EQ(tools->geometry().right(), 350);
        EXPECT_EQ(tools->y(), 334);
        ASSERT_TRUE(input({"key", "Escape"}));
        ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
    }
}

TEST_F(AreaWindowTest, ButtonsShowTheirHoverIconUnderTheMouse) {
    QPointer<AreaWindow> overlay = open(true, true, true);
    ASSERT_TRUE(drag({150, 130}, {350, 330}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    QPushButton* save = overlay->tools()->button(AreaTools::Save);
    const auto looksLike = [](QPushButton* b, const char* resource) {
        // Icons are compared as 32-pixel images against the resource files. Hovering must switch
        // to the IN variant, and moving away to (50, 550) must switch back.
        return b->icon().pixmap(32).toImage() == QIcon(resource).pixmap(32).toImage();
    };
    ASSERT_TRUE(looksLike(save, ":/new/icon/res/icon_save.png"));
    ASSERT_TRUE(moveTo(save->mapToGlobal(save->rect().center())));
    EXPECT_TRUE(spinEventsUntil([&] { return looksLike(save, ":/new/icon/res/icon_saveIN.png"); }));
    ASSERT_TRUE(moveTo({50, 550}));
    EXPECT_TRUE(spinEventsUntil([&] { return looksLike(save, ":/new/icon/res/icon_save.png"); }));
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
}

TEST_F(AreaWindowTest, MovingAndResizingAdjustTheSelection) {
    QPointer<AreaWindow> overlay = open(true, false, false);
    // The first drag makes a 100 x 80 selection from (200, 200) to (299, 279).
    ASSERT_TRUE(drag({200, 200}, {299, 279}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectDrawn; }));
    // Dragged from inside far to the left: held at x = 0, the vertical part kept.
    ASSERT_TRUE(drag({250, 240}, {20, 260}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectMoved; }));
    // Moving by (-230, +20) would put the left edge at -30, so x is held at 0. The top goes to 220
    // and the size stays 100 x 80.
    EXPECT_EQ(overlay->currentSelection(), QRect(0, 220, 100, 80));
    // The top-left handle dragged past the bottom-right corner flips.
    ASSERT_TRUE(drag({0, 220}, {150, 350}));
    ASSERT_TRUE(spinEventsUntil([&] { return overlay->state() == AreaWindow::SelectResized; }));
    // The handle at (0, 220) ends past the far corner (99, 299), so the new rectangle spans (99,
    // 299) to (150, 350), 52 x 52.
    EXPECT_EQ(overlay->currentSelection(), QRect(QPoint(99, 299), QPoint(150, 350)));
    // The toolbar came along: wider than the selection, so held at the left edge.
    ASSERT_GT(overlay->tools()->width(), 151);
    // The toolbar is wider than 151, so it is held at x 0. Its y of 354 is four rows below the
    // bottom edge at 350.
    EXPECT_EQ(overlay->tools()->pos(), QPoint(0, 354));
    ASSERT_TRUE(input({"key", "Escape"}));
    ASSERT_TRUE(spinEventsUntil([&] { return closed(overlay); }));
}

}  // namespace
}  // namespace tavrisk
