// The picture the region overlay freezes holds nothing of the program's own:
// a tooltip, a hover preview or the bar that were on the screen when it was
// asked for are gone from it, and come back once it closes.  A real X
// display whose background is one known colour.
#include "PaintedWindows.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "XInput.h"
#include "app/RecordConfig.h"
#include "base/DataDirectory.h"
#include "tools/AreaWindow.h"
#include "ui/MainWindow.h"
#include "ui/ShowScreen.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

constexpr unsigned kBackground = 0x2060a0;

QWidget* visibleWindowOf(const std::function<bool(QWidget*)>& kind) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && kind(w))
            return w;
    return nullptr;
}

AreaWindow* exposedOverlay() {
    auto* overlay = qobject_cast<AreaWindow*>(visibleWindowOf([](QWidget* w) { return qobject_cast<AreaWindow*>(w); }));
    return overlay && overlay->windowHandle() && overlay->windowHandle()->isExposed() ? overlay : nullptr;
}

// Pixels of `area` in `picture` that are not the background.
int foreignPixels(const QImage& picture, const QRect& area) {
    int foreign = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            foreign += (picture.pixel(x, y) & 0xffffff) != kBackground;
    return foreign;
}

class OwnWindowsFreeze : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new test::XDisplay(1280, 720);
        display_->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "ui_own_windows_freeze_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        setDataDirectory(test::makeScratchDir("own-windows-data") + "/");
        painted_ = new test::PaintedWindows(display_->name());
        painted_->paintBackground(kBackground);
    }
    static void TearDownTestSuite() {
        delete painted_;
        delete application_;
        delete display_;
    }
    QString display() const { return display_->name(); }

    static inline test::XDisplay* display_ = nullptr;
    static inline QApplication* application_ = nullptr;
    static inline test::PaintedWindows* painted_ = nullptr;
};

TEST_F(OwnWindowsFreeze, TooltipPreviewAndBarAreNotFrozen) {
    struct Case {
        const char* button;
        bool unfold;     // the screen row first
        bool preview;    // hovering it opens a picture of the screen
    };
    const Case cases[] = {{"shootBtn", false, false}, {"screen1Btn", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MainWindow window(RecordConfig{});
        window.show();
        ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        // Tooltips show in the active window.
        window.activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }));
        if (c.unfold)
            window.findChild<QPushButton*>("startBtn")->click();
        auto* button = window.findChild<QPushButton*>(c.button);
        test::movePointer(display(), button->mapToGlobal(button->rect().center()));
        QWidget* tip = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            tip = visibleWindowOf([](QWidget* w) { return w->windowType() == Qt::ToolTip; });
            return tip != nullptr;
        })) << "no tooltip";
        QWidget* preview = visibleWindowOf([](QWidget* w) { return qobject_cast<showScreen*>(w) != nullptr; });
        ASSERT_EQ(preview != nullptr, c.preview);
        test::spin(200);  // drawn
        const QRect tipArea = tip->geometry();
        const QRect barArea = window.frameGeometry();
        const QRect previewArea = preview ? preview->geometry() : QRect();

        // As the screenshot hotkey asks, with the pointer still on the button.
        window.openRegionOverlay(true, false, false);
        AreaWindow* overlay = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (overlay = exposedOverlay()) != nullptr; }));
        const QImage frozen = overlay->frozenImage().toImage();
        ASSERT_EQ(frozen.size(), QSize(1280, 720));
        EXPECT_EQ(foreignPixels(frozen, tipArea), 0) << "the tooltip was frozen";
        EXPECT_EQ(foreignPixels(frozen, barArea), 0) << "the bar was frozen";
        if (c.preview)
            EXPECT_EQ(foreignPixels(frozen, previewArea), 0) << "the preview was frozen";
        EXPECT_EQ(foreignPixels(frozen, frozen.rect()), 0);

        QPointer<AreaWindow> closing = overlay;
        overlay->closeOverlay();
        ASSERT_TRUE(test::spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closing.isNull();
        }));
        EXPECT_TRUE(test::spinUntil([&] { return window.isVisible(); })) << "the bar did not come back";
        test::movePointer(display(), {5, 700});
    }
}

}  // namespace
}  // namespace tavrisk
